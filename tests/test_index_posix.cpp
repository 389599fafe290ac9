// The asset index on what only POSIX systems hold: a FIFO named as a pack,
// links that loop or lead nowhere, a folder without permissions, and names
// lowered only from A to Z.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "IndexTestSupport.h"
#include "IndexedFile.h"
#include "TestSupport.h"
#include "ZipTestFiles.h"

namespace fs = std::filesystem;
using namespace index_test;

namespace {

TEST_F(IndexTest, AFifoNamedAsAPackIsALooseFileOnly) {
    ASSERT_EQ(mkfifo(At("fifo.zip").c_str(), 0600), 0); // opening it must not wait
    IndexDirectory(index, "", 16);
    EXPECT_EQ(Keys(index), Sorted({"fifo.zip"}));
    EXPECT_EQ(Find("fifo.zip")->pack, 0);
}

TEST_F(IndexTest, EachDirectoryIsEnteredOnceAtTheFirstPathReachingIt) {
    WriteFile(At("top.txt"), "t");
    WriteFile(At("a/b/deep.txt"), "d");
    fs::create_directory_symlink("../..", At("a/b/up")); // to the root
    fs::create_directory_symlink(".", At("a/self"));     // to itself
    WriteFile(At("x/x.txt"), "x");
    WriteFile(At("y/y.txt"), "y");
    fs::create_directory_symlink("../y", At("x/to y")); // two links forming a loop
    fs::create_directory_symlink("../x", At("y/to x"));
    fs::create_symlink("nowhere", At("dangling"));
    IndexDirectory(index, "", 16);

    // Depth first: whichever of x and y the root lists first is entered with
    // the other one behind its link, and the other's own entry is skipped.
    const std::vector<std::string> names = ListingOrder(root.path);
    const bool xFirst =
        std::find(names.begin(), names.end(), "x") < std::find(names.begin(), names.end(), "y");
    std::vector<std::string> linked = xFirst
                                          ? std::vector<std::string>{"x\\x.txt", "x\\to y\\y.txt"}
                                          : std::vector<std::string>{"y\\y.txt", "y\\to x\\x.txt"};
    std::vector<std::string> want = {"top.txt", "a\\b\\deep.txt", "dangling"};
    want.insert(want.end(), linked.begin(), linked.end());
    EXPECT_EQ(Keys(index), Sorted(want));
    EXPECT_EQ(ReadAsset(*Find(linked[1])), xFirst ? "y" : "x");
    EXPECT_EQ(Find("dangling")->size, 0);
}

TEST_F(IndexTest, UnreadableDirectoryIsSkipped) {
    if (geteuid() == 0) GTEST_SKIP() << "permissions do not bind root";
    WriteFile(At("open/a.txt"), "a");
    WriteFile(At("closed/b.txt"), "b");
    ASSERT_EQ(chmod(At("closed").c_str(), 0), 0);
    IndexDirectory(index, "", 16);
    EXPECT_EQ(Keys(index), Sorted({"open\\a.txt"}));
}

TEST_F(IndexTest, EntryNamesAreTheProgramsText) {
    // "\x81" is u-umlaut in CP437; the archive does not mark the name as UTF-8.
    MakeZip(At("names.zip"), {{"Caf\xc3\xa9/\xc3\x84.TXT", "utf8"},
                              {"Old\x81.txt", "cp437", false, ZIP_FL_ENC_CP437}});
    WriteFile(At("\xc3\x96L.TXT"), "o");
    IndexDirectory(index, "", 16);

    // Only A to Z are lowered; other letters keep their case.
    EXPECT_EQ(Keys(index), Sorted({"names.zip", "caf\xc3\xa9\\\xc3\x84.txt", "old\xc3\xbc.txt",
                                   "\xc3\x96l.txt"}));
    const AssetEntry* old = Find("old\xc3\xbc.txt");
    ASSERT_NE(old, nullptr);
    EXPECT_EQ(old->source, "Old\xc3\xbc.txt");
    EXPECT_EQ(ReadAsset(*old), "cp437");
}

} // namespace
