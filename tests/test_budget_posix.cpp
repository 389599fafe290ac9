// The budget on what only POSIX systems hold: FIFOs and devices are refused
// at once wherever a file is opened, and links that branch cost what the
// folders they lead to cost, however many paths reach them.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

#include "BudgetTestSupport.h"
#include "IndexedFile.h"
#include "TestSupport.h"
#include "platform/PlatformSound.h"

namespace fs = std::filesystem;
using namespace budget_test;

namespace {

TEST(CarefulOpen, FifosAndDevicesAreRefusedAndLinksFollowed) {
    TempDir dir;
    WriteFile(dir.path + "/small", "12345");
    ASSERT_EQ(mkfifo((dir.path + "/fifo").c_str(), 0644), 0);
    fs::create_symlink("/dev/zero", dir.path + "/zero");
    fs::create_symlink("small", dir.path + "/link");
    struct Case {
        const char* name;
        int64_t size; // -1: refused
    } const cases[] = {{"fifo", -1}, {"zero", -1}, {"link", 5}};
    for (const Case& c : cases) ExpectCarefulOpen(dir.path + "/" + c.name, c.size);
}

TEST_F(IndexBudget, BranchingLinksCostWhatTheDirectoriesCost) {
    // 24 levels, each with two links to the next: 2^24 paths, 25 folders.
    for (int level = 0; level < 24; level++) {
        const std::string folder = dir.path + "/level" + std::to_string(level);
        WriteFile(folder + "/file.txt", "x");
        fs::create_directory_symlink("../level" + std::to_string(level + 1), folder + "/a");
        fs::create_directory_symlink("../level" + std::to_string(level + 1), folder + "/b");
    }
    WriteFile(dir.path + "/level24/file.txt", "x");
    IndexRoot(dir.path);
    int files = 0;
    for (const auto& [key, entry] : AssetIndex) files += key.ends_with("file.txt");
    EXPECT_EQ(files, 25);
    EXPECT_EQ(AssetIndex.count("level0\\file.txt"), 1u);
}

TEST_F(SoundBudget, FifosAndDevicesFailAtOnce) {
    TempDir dir;
    ASSERT_EQ(mkfifo((dir.path + "/fifo.ogg").c_str(), 0644), 0);
    fs::create_symlink("/dev/zero", dir.path + "/zero.wav");
    for (const char* name : {"fifo.ogg", "zero.wav"})
        for (int flags : {0, PlatSoundStreamed})
            EXPECT_FALSE(PlatSoundLoadFile(1, dir.path + "/" + name, flags)) << name << flags;
}

} // namespace
