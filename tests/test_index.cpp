// The asset index over real folders and real zip packs made by the tests:
// keys, sources and sizes, which packs open, and which entry wins. Reading
// pack entries is in test_index_packs.cpp, FIFOs, links, permissions and
// names of POSIX systems in test_index_posix.cpp, and Windows paths, names
// and locks in test_files_win32.cpp.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <filesystem>

#include "IndexTestSupport.h"
#include "IndexedFile.h"
#include "TestSupport.h"
#include "ZipTestFiles.h"
#include "platform/PlatformFiles.h"
#include "platform/PlatformZip.h"

namespace fs = std::filesystem;
using namespace index_test;

namespace {

// Keys are paths relative to the root, lower-cased and joined with backslashes; sources keep the
// original case under cwd; hidden files count, and empty folders add no key.
TEST_F(IndexTest, LooseFilesGetLowerCaseKeysAndAbsoluteSources) {
    WriteFile(At("Maps/TestLevel/Color.PNG"), "color");
    WriteFile(At(".hidden"), "h");
    WriteFile(At("Sounds/Music/Turmoil_Short.OGG"), std::string(300, 'm'));
    fs::create_directories(At("Empty/Deeper"));
    // An empty path indexes the root itself; 16 is the pack depth, the number of folder levels in
    // which zip packs are opened.
    IndexDirectory(index, "", 16);

    EXPECT_EQ(Keys(index), Sorted({"maps\\testlevel\\color.png", ".hidden",
                                   "sounds\\music\\turmoil_short.ogg"}));
    const AssetEntry* color = Find("maps\\testlevel\\color.png");
    ASSERT_NE(color, nullptr);
    // Pack number 0 marks a loose file.
    EXPECT_EQ(color->pack, 0);
    EXPECT_EQ(color->source, cwd + "Maps\\TestLevel\\Color.PNG");
    EXPECT_EQ(color->size, 5);
    EXPECT_EQ(ReadAsset(*color), "color");
    EXPECT_EQ(Find("sounds\\music\\turmoil_short.ogg")->size, 300);
}

TEST_F(IndexTest, SubDirectoryPathPrefixesKeysAndSources) {
    WriteFile(At("Sub/Dir/A.txt"), "a");
    WriteFile(At("Sub/Dir/Inner/B.txt"), "bb");
    WriteFile(At("Outside.txt"), "o");
    MakeZip(At("Sub/Dir/P.zip"), {{"In/C.txt", "ccc"}});
    // Only files under the given path are indexed, and keys and sources carry its prefix; entries
    // of a pack found there get the same key prefix, while their source stays the name stored in
    // the zip.
    IndexDirectory(index, "Sub\\Dir\\", 16);

    EXPECT_EQ(Keys(index), Sorted({"sub\\dir\\a.txt", "sub\\dir\\inner\\b.txt", "sub\\dir\\p.zip",
                                   "sub\\dir\\in\\c.txt"}));
    EXPECT_EQ(Find("sub\\dir\\inner\\b.txt")->source, cwd + "Sub\\Dir\\Inner\\B.txt");
    EXPECT_EQ(Find("sub\\dir\\in\\c.txt")->source, "In/C.txt");
    EXPECT_EQ(ReadAsset(*Find("sub\\dir\\in\\c.txt")), "ccc");
}

TEST_F(IndexTest, PackEntriesAreLaidOverTheirDirectory) {
    std::string music = Pattern(20000, 1) + std::string(20000, 'x');
    MakeZip(At("Assets.zip"), {{"maps/", ""},
                               {"maps/testlevel/", ""},
                               {"maps/testlevel/color.png", "stored color", false},
                               {"Sounds/Music/Turmoil.OGG", music, true},
                               {"empty/", ""}});
    MakeZip(At("sounds/clicks.zip"), {{"click.wav", "click!", true}});
    IndexDirectory(index, "", 16);

    // Folder entries in a zip add no key; pack entries are keyed under the pack's own folder, so
    // click.wav in sounds/clicks.zip becomes sounds\click.wav, and each zip also stays a loose
    // key.
    EXPECT_EQ(Keys(index),
              Sorted({"assets.zip", "maps\\testlevel\\color.png", "sounds\\music\\turmoil.ogg",
                      "sounds\\clicks.zip", "sounds\\click.wav"}));
    const AssetEntry* color = Find("maps\\testlevel\\color.png");
    ASSERT_NE(color, nullptr);
    EXPECT_NE(color->pack, 0);
    EXPECT_EQ(color->source, "maps/testlevel/color.png");
    EXPECT_EQ(color->size, 12);
    EXPECT_EQ(ReadAsset(*color), "stored color");

    const AssetEntry* ogg = Find("sounds\\music\\turmoil.ogg");
    EXPECT_EQ(ogg->source, "Sounds/Music/Turmoil.OGG");
    EXPECT_EQ(ogg->size, 40000); // uncompressed, not the deflated size
    EXPECT_EQ(ReadAsset(*ogg), music);
    // Entries of one pack share a pack number; another pack gets a different one.
    EXPECT_EQ(ogg->pack, color->pack);

    const AssetEntry* click = Find("sounds\\click.wav");
    EXPECT_NE(click->pack, color->pack);
    EXPECT_EQ(ReadAsset(*click), "click!");

    const AssetEntry* pack = Find("assets.zip");
    EXPECT_EQ(pack->pack, 0);
    EXPECT_EQ(pack->source, cwd + "Assets.zip");
    EXPECT_EQ(pack->size, static_cast<int32_t>(fs::file_size(At("Assets.zip"))));
}

TEST_F(IndexTest, OnlyZipExtensionsOpenAsPacks) {
    // Only a name whose last extension is zip, in any case, opens; .zip alone, a trailing .bak and
    // a space before zip do not, and every file stays a loose key with its file size.
    struct Case {
        const char* file;
        bool opened;
    } cases[] = {{"lower.zip", true},   {"ASSETS.ZIP", true},     {"Mixed.Zip", true},
                 {".zip", false},       {"no dot", false},        {"pack.zip.bak", false},
                 {"blank. zip", false}, {"double.tar.zip", true}, {"zip", false}};
    int n = 0;
    for (const Case& c : cases)
        MakeZip(At(c.file), {{"entry" + std::to_string(n++) + ".txt", "x"}});
    IndexDirectory(index, "", 16);
    n = 0;
    for (const Case& c : cases) {
        std::string entry = "entry" + std::to_string(n++) + ".txt";
        EXPECT_EQ(Find(entry) != nullptr, c.opened) << c.file;
        const AssetEntry* loose = Find(PlatLowerCase(c.file));
        ASSERT_NE(loose, nullptr) << c.file;
        EXPECT_EQ(loose->pack, 0) << c.file;
        EXPECT_EQ(loose->size, static_cast<int32_t>(fs::file_size(At(c.file)))) << c.file;
    }
}

// Files that fail to open as zips (truncated, empty, or not zips at all) remain loose keys with
// pack 0, and a folder named folder.zip is walked as a folder.
TEST_F(IndexTest, UnreadablePacksAreLooseFilesOnly) {
    MakeZip(At("good.zip"), {{"inside.txt", Pattern(5000, 2)}});
    std::string good = ReadFileBytes(At("good.zip"));
    WriteFile(At("garbage.zip"), "this is not a zip archive at all");
    WriteFile(At("truncated.zip"), good.substr(0, good.size() / 2));
    WriteFile(At("empty.zip"), "");
    WriteFile(At("folder.zip/in folder.txt"), "f");
    // good.zip itself is removed, so only its first half, copied into truncated.zip, remains.
    fs::remove(At("good.zip"));
    IndexDirectory(index, "", 16);

    EXPECT_EQ(Keys(index),
              Sorted({"garbage.zip", "truncated.zip", "empty.zip", "folder.zip\\in folder.txt"}));
    for (const auto& [key, entry] : index) EXPECT_EQ(entry.pack, 0) << key;
    EXPECT_EQ(Find("truncated.zip")->size, static_cast<int32_t>(good.size() / 2));
}

// Each p<n>.zip holds K<n>.txt, whose key collides with the loose k<n>.TXT; the loose file must
// win in every pair while the pack's other entry still appears.
TEST_F(IndexTest, LooseFileWinsOverPackEntryInOneDirectory) {
    // Several pairs, so that both listing orders (pack first, file first) occur.
    for (int i = 0; i < 8; i++) {
        std::string n = std::to_string(i);
        MakeZip(At("p" + n + ".zip"), {{"K" + n + ".txt", "packed"}, {"only" + n + ".txt", "p"}});
        WriteFile(At("k" + n + ".TXT"), "loose");
    }
    IndexDirectory(index, "", 16);
    for (int i = 0; i < 8; i++) {
        std::string n = std::to_string(i);
        const AssetEntry* e = Find("k" + n + ".txt");
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->pack, 0) << n;
        EXPECT_EQ(e->source, cwd + "k" + n + ".TXT");
        EXPECT_EQ(ReadAsset(*e), "loose");
        EXPECT_NE(Find("only" + n + ".txt"), nullptr);
    }
}

TEST_F(IndexTest, PackListedLaterWinsInOneDirectory) {
    for (const char* name : {"a.zip", "b.zip", "c.zip", "d.zip"})
        MakeZip(At(name), {{"Same/Entry.txt", std::string("from ") + name}});
    IndexDirectory(index, "", 16);
    std::string last;
    // The expected winner is whichever zip the folder listing returns last, whatever its name
    // sorts as.
    for (const std::string& name : ListingOrder(root.path))
        if (PlatExtension(name) == "zip") last = name;
    const AssetEntry* e = Find("same\\entry.txt");
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(ReadAsset(*e), "from " + last);
}

// Across roots a later root replaces an earlier entry, except that a packed entry never replaces a
// loose file from an earlier root.
TEST_F(IndexTest, PrecedenceAcrossRoots) {
    struct Case {
        const char* what;
        bool firstLoose, secondLoose;
        const char* winner;
    } cases[] = {
        {"loose then packed", true, false, "first"},
        {"packed then loose", false, true, "second"},
        {"loose then loose", true, true, "second"},
        {"packed then packed", false, false, "second"},
    };
    int n = 0;
    for (const Case& c : cases) {
        std::string key = "Case" + std::to_string(n++) + "/Asset.png";
        const char* roots[] = {"first", "second"};
        bool loose[] = {c.firstLoose, c.secondLoose};
        for (int r = 0; r < 2; r++) {
            if (loose[r])
                WriteFile(At(std::string(roots[r]) + "/" + key), roots[r]);
            else
                MakeZip(At(std::string(roots[r]) + "/pack" + std::to_string(n) + ".zip"),
                        {{key, roots[r], true}});
        }
    }
    IndexRoot("first");
    IndexRoot("second");
    n = 0;
    for (const Case& c : cases) {
        const AssetEntry* e = Find("case" + std::to_string(n++) + "\\asset.png");
        ASSERT_NE(e, nullptr) << c.what;
        EXPECT_EQ(ReadAsset(*e), c.winner) << c.what;
        // Besides the content, the winner's pack number must show whether it came from a loose
        // file.
        bool winnerLoose = std::string(c.winner) == "first" ? c.firstLoose : c.secondLoose;
        EXPECT_EQ(e->pack == 0, winnerLoose) << c.what;
    }
}

TEST_F(IndexTest, PackDepthCountsLevelsFromTheRoot) {
    // A pack at every level from the root (0) down to 16 levels below it.
    std::string dir, keyDir;
    std::vector<std::string> entryKeys;
    // Level L has a pack p<L>.zip L folders below the root, holding e<L>.txt keyed under those
    // folders.
    for (int level = 0; level <= 16; level++) {
        std::string n = std::to_string(level);
        MakeZip(At(dir + "p" + n + ".zip"), {{"e" + n + ".txt", n}});
        entryKeys.push_back(keyDir + "e" + n + ".txt");
        dir += "d" + n + "/";
        keyDir += "d" + n + "\\";
    }
    for (int32_t depth : {16, 15, 1, 0, -1, INT32_MIN, INT32_MAX}) {
        index.clear();
        IndexDirectory(index, "", depth);
        for (int level = 0; level <= 16; level++) {
            const AssetEntry* e = Find(entryKeys[static_cast<size_t>(level)]);
            // A pack at level L opens only when L is below the depth, so depth 16 opens levels 0
            // to 15 and a depth of 0 or less opens none.
            bool opened = static_cast<int64_t>(level) < static_cast<int64_t>(depth);
            EXPECT_EQ(e != nullptr, opened) << "depth " << depth << " level " << level;
            if (e) {
                EXPECT_EQ(ReadAsset(*e), std::to_string(level));
            }
        }
        // The 17 zip files are always loose keys, plus one entry per opened pack: depth 15 gives
        // 32, and INT32_MAX stops at all 17 packs for 34.
        EXPECT_EQ(index.size(), 17 + static_cast<size_t>(std::clamp(depth, 0, 17)));
    }
}

TEST_F(IndexTest, RootsThatCannotBeListedAddNothing) {
    WriteFile(At("file.txt"), "f");
    fs::create_directory(At("empty"));
    // A missing folder, a file named as a folder and an empty folder each leave the index empty.
    for (const char* path : {"missing\\", "file.txt\\", "empty\\"}) {
        IndexDirectory(index, path, 16);
        EXPECT_TRUE(index.empty()) << path;
    }
}

TEST_F(IndexTest, SizesKeepTheLow32Bits) {
    // Sizes keep the low 32 bits read as int32: 3 GiB+5 is 3221225477, which becomes 3221225477 -
    // 4294967296 = -1073741819, and exactly 4 GiB gives 0.
    struct Case {
        const char* file;
        int64_t size;
        int32_t kept;
    } cases[] = {{"five.bin", 5LL * 1024 * 1024 * 1024 + 123, 1024 * 1024 * 1024 + 123},
                 {"three.bin", 3LL * 1024 * 1024 * 1024 + 5, -1073741819},
                 {"four.bin", 4LL * 1024 * 1024 * 1024, 0}};
    for (const Case& c : cases) {
        WriteFile(At(c.file), "");
        fs::resize_file(At(c.file), static_cast<uintmax_t>(c.size)); // sparse
    }
    IndexDirectory(index, "", 16);
    for (const Case& c : cases) EXPECT_EQ(Find(c.file)->size, c.kept) << c.file;
}

// CreateAssetIndex must drop earlier entries and leave the table with at least 512 buckets.
TEST_F(IndexTest, CreateAssetIndexEmptiesTheGlobalIndex) {
    AssetIndex["left\\over"] = AssetEntry{0, "x", 1};
    CreateAssetIndex();
    EXPECT_TRUE(AssetIndex.empty());
    EXPECT_GE(AssetIndex.bucket_count(), 512u);
}

} // namespace
