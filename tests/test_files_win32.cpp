// Where Windows differs for files: data roots given with "\" and drive
// letters, names in the ANSI code page lowered by its own rule, files another
// handle holds without sharing (packs refused as packs, assets that fail to
// load, devices and pipes refused like FIFOs elsewhere), and folder links
// that loop or branch.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <filesystem>

#include "AssetTable.h"
#include "BmpTestFiles.h"
#include "BudgetTestSupport.h"
#include "IndexTestSupport.h"
#include "IndexedFile.h"
#include "Main.h"
#include "SoundTestFiles.h"
#include "TestSupport.h"
#include "ZipTestFiles.h"
#include "platform/PlatformFiles.h"
#include "platform/PlatformImage.h"
#include "platform/PlatformProcess.h"
#include "platform/PlatformSound.h"
#include "platform/PlatformZip.h"

namespace fs = std::filesystem;
using namespace budget_test;
using namespace index_test;

namespace {

// A handle on `path` that shares nothing with anyone, closed with the object.
struct Locked {
    // A share mode of 0 makes every other open of the file fail while this handle lives.
    // OPEN_EXISTING leaves the handle invalid, rather than creating a file, when the path is
    // missing.
    explicit Locked(const std::string& path)
        : handle(CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr)) {}
    ~Locked() { Release(); }
    // Copying is deleted so two objects never close the same handle.
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;
    // Release resets the handle after closing it, so an early call followed by the destructor's
    // call closes it only once.
    void Release() {
        if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
        handle = INVALID_HANDLE_VALUE;
    }
    HANDLE handle;
};

// The full path of `path` as Windows makes it: drive letter and "\".
std::string FullPath(const std::string& path) {
    char full[MAX_PATH];
    // GetFullPathNameA returns 0 on failure and a length of MAX_PATH or more when the buffer is
    // too small. Both cases give an empty string.
    const DWORD n = GetFullPathNameA(path.c_str(), MAX_PATH, full, nullptr);
    return n > 0 && n < MAX_PATH ? std::string(full, n) : "";
}

// Runs ParseCommandLine over `params` as the program's parameters.
void RunCommandLine(std::vector<std::string> params) {
    // The program name goes first so the parameters sit at argv[1] onward, as on a real start.
    // argv points into `params`, which lives through ParseCommandLine.
    params.insert(params.begin(), "vrem_gl");
    std::vector<char*> argv;
    for (std::string& p : params) argv.push_back(p.data());
    PlatSetParams(static_cast<int>(argv.size()), argv.data());
    ParseCommandLine();
}

// A small opaque BMP.
std::string Picture() {
    // A three by two image at 24 bits, each pixel's first two channels taken from its x and y; the
    // width checks below expect 3.
    return MakeBmp(3, 2, 24, [](int x, int y) { return Rgba8{uint8_t(x), uint8_t(y), 9, 255}; });
}

TEST_F(IndexTest, RootsWithDriveLettersAndEitherSeparatorIndexTheSame) {
    WriteFile(At("Data/Base/Maps/Level.BMP"), "level");
    MakeZip(At("Data/Base/Pack.zip"), {{"Sounds/Click.wav", "click", true}});
    const std::string full = FullPath(At("Data/Base")); // C:\...\Data\Base
    ASSERT_EQ(full.substr(1, 2), ":\\");
    // slashes swaps every "\" for "/", lowered changes the case of the whole path, and
    // full.substr(2) drops the drive letter, leaving a path from the drive's root.
    std::string slashes = full, lowered = PlatLowerCase(full);
    std::replace(slashes.begin(), slashes.end(), '\\', '/');
    const std::string want = cwd + "Data\\Base\\Maps\\Level.BMP";
    for (const std::string& given :
         {full, full + "\\", slashes, lowered, full.substr(2), std::string("Data\\Base"),
          std::string(".\\Data\\..\\Data\\Base")}) {
        SCOPED_TRACE(given);
        // Each spelling starts from a fresh index with every pack closed, so entries from the
        // previous pass cannot satisfy this one.
        CreateAssetIndex();
        PlatZipCloseAll();
        RunCommandLine({"ld:" + given});
        EXPECT_EQ(Keys(AssetIndex), Sorted({"maps\\level.bmp", "pack.zip", "sounds\\click.wav"}));
        // Reading a data root must leave the current folder where it was.
        EXPECT_EQ(PlatCurrentDir(), cwd);
        ASSERT_EQ(AssetIndex.count("maps\\level.bmp"), 1u);
        const std::string source = AssetIndex["maps\\level.bmp"].source;
        // The root is taken as written, case and all; what lies below it
        // comes from the listing.
        EXPECT_EQ(PlatLowerCase(source), PlatLowerCase(want));
        EXPECT_TRUE(source.ends_with("\\Maps\\Level.BMP")) << source;
        EXPECT_EQ(ReadAsset(AssetIndex["maps\\level.bmp"]), "level");
        EXPECT_EQ(ReadAsset(AssetIndex["sounds\\click.wav"]), "click");
    }
    CreateAssetIndex();
    // "cd:" changes the current folder before "ld:" is read, so "Base\Maps" resolves inside Data.
    // Its one file is then keyed by its bare lowered name.
    RunCommandLine({"cd:" + FullPath(At("Data")), "ld:Base\\Maps"});
    EXPECT_EQ(Keys(AssetIndex), Sorted({"level.bmp"}));
    // The current folder is reported with a trailing "\".
    EXPECT_EQ(PlatCurrentDir(), FullPath(At("Data")) + "\\");
    CreateAssetIndex();
}

TEST(AnsiNames, LowerCaseFollowsCodePage1252) {
    // Under another ANSI code page the expected bytes below would not be that page's lower case,
    // so the test stops with this message.
    ASSERT_EQ(GetACP(), 1252u) << "these cases are written for code page 1252";
    // Capitals beyond A to Z: Š Œ Ž, Ÿ, and À to Þ but for ×; ß has none.
    std::string all, want;
    for (int c = 1; c < 256; c++) {
        all.push_back(static_cast<char>(c));
        int lower = c;
        // Examples: 0xC4 becomes 0xE4 and 0x8A becomes 0x9A. Byte 0 is left out of both strings,
        // and every byte not matched here maps to itself.
        if ((c >= 'A' && c <= 'Z') || (c >= 0xc0 && c <= 0xde && c != 0xd7)) lower = c + 0x20;
        if (c == 0x8a || c == 0x8c || c == 0x8e) lower = c + 0x10;
        if (c == 0x9f) lower = 0xff;
        want.push_back(static_cast<char>(lower));
    }
    EXPECT_EQ(PlatLowerCase(all), want);
}

TEST_F(IndexTest, AnsiNamesIndexUnderTheCodePagesLowerCase) {
    ASSERT_EQ(GetACP(), 1252u) << "these cases are written for code page 1252";
    // "ÄRGER\ÖRB.PNG" and "Ÿ.WAV" in code page 1252, made through the ANSI calls.
    ASSERT_TRUE(CreateDirectoryA(At("\xc4RGER").c_str(), nullptr));
    const std::string picture = Picture();
    for (const char* name : {"\xc4RGER\\\xd6RB.PNG", "\x9f.WAV"}) {
        HANDLE h = CreateFileA(At(name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(h, INVALID_HANDLE_VALUE) << name;
        DWORD wrote = 0;
        WriteFile(h, picture.data(), static_cast<DWORD>(picture.size()), &wrote, nullptr);
        CloseHandle(h);
    }
    IndexDirectory(index, "", 16);
    // Keys are the whole relative paths lowered by the code page's rule, with "\" between folders.
    EXPECT_EQ(Keys(index), Sorted({"\xe4rger\\\xf6rb.png", "\xff.wav"}));
    const AssetEntry* orb = Find("\xe4rger\\\xf6rb.png");
    ASSERT_NE(orb, nullptr);
    // The source keeps the case found on disk after the test's cwd.
    EXPECT_EQ(orb->source, cwd + "\xc4RGER\\\xd6RB.PNG");
    EXPECT_EQ(ReadAsset(*orb), picture);
    // The loader lowers the name it is given by the same rule.
    EXPECT_EQ(LoadIndexedImage(index, 1, "\xc4rger\\\xd6RB.png"), 1);
    EXPECT_EQ(PlatImageWidth(1), 3);
    PlatImagesEnd();
}

TEST_F(IndexTest, PackEntryNamesAreTheCodePagesText) {
    ASSERT_EQ(GetACP(), 1252u) << "these cases are written for code page 1252";
    // The same name as UTF-8 and, unmarked, in code page 437 ("\x8e" is Ä).
    MakeZip(At("names.zip"), {{"\xc3\x84RGER/\xc3\x96RB.PNG", "utf8"},
                              {"OLD\x8e.TXT", "cp437", false, ZIP_FL_ENC_CP437}});
    IndexDirectory(index, "", 16);
    // The UTF-8 name and the unmarked code page 437 name both arrive as the same code page 1252
    // lower-case bytes as a loose file would. The zip itself is also keyed as a file.
    EXPECT_EQ(Keys(index), Sorted({"names.zip", "\xe4rger\\\xf6rb.png", "old\xe4.txt"}));
    const AssetEntry* orb = Find("\xe4rger\\\xf6rb.png");
    ASSERT_NE(orb, nullptr);
    // The source is the entry's name converted to code page 1252, keeping its case and the "/"
    // stored in the pack.
    EXPECT_EQ(orb->source, "\xc4RGER/\xd6RB.PNG");
    EXPECT_EQ(ReadAsset(*orb), "utf8");
    const AssetEntry* old = Find("old\xe4.txt");
    ASSERT_NE(old, nullptr);
    EXPECT_EQ(ReadAsset(*old), "cp437");
}

TEST_F(IndexTest, APackHeldWithoutSharingIsALooseFileOnly) {
    MakeZip(At("held.zip"), {{"inside.txt", "packed", true}});
    WriteFile(At("beside.txt"), "loose");
    // The size is recorded before the lock so the held entry's size can be compared against it.
    const int64_t size = static_cast<int64_t>(fs::file_size(At("held.zip")));
    {
        Locked lock(At("held.zip"));
        ASSERT_NE(lock.handle, INVALID_HANDLE_VALUE);
        IndexDirectory(index, "", 16);
        // While the pack is held, it is listed as a plain file, its size is known and reading
        // fails, but none of its entries appear.
        EXPECT_EQ(Keys(index), Sorted({"held.zip", "beside.txt"}));
        EXPECT_EQ(Find("held.zip")->pack, 0);
        EXPECT_EQ(Find("held.zip")->size, size);
        EXPECT_EQ(ReadAsset(*Find("held.zip")), "<unreadable>");
        EXPECT_EQ(ReadAsset(*Find("beside.txt")), "loose");
    }
    // Once the lock is released, a fresh index opens the pack and lists its entry.
    index.clear();
    IndexDirectory(index, "", 16);
    ASSERT_NE(Find("inside.txt"), nullptr);
    EXPECT_EQ(ReadAsset(*Find("inside.txt")), "packed");
}

TEST_F(IndexTest, AssetsHeldWithoutSharingFailToLoadSilently) {
    // An audio driver name that does not exist is set before PlatSoundInit, so loading can be
    // tested without opening a real device.
    SetEnv("SDL_AUDIODRIVER", "vrem-no-such-driver");
    PlatSoundInit();
    PlatSoundRegisterOgg();
    WriteFile(At("orb.bmp"), Picture());
    WriteFile(At("hit.wav"), MakeWav({1, 1, 22050, 16}, std::string(400, '\x10')));
    WriteFile(At("music.ogg"), MakeOgg(1, 8000, 4000, 0.0f, [](int64_t, int) { return 0.0f; }));
    // Indexed before the files are held, so the entries exist and only the loads meet the held
    // files.
    IndexDirectory(index, "", 16);
    {
        Locked orb(At("orb.bmp")), hit(At("hit.wav")), music(At("music.ogg"));
        ASSERT_NE(orb.handle, INVALID_HANDLE_VALUE);
        ::testing::internal::CaptureStderr();
        ::testing::internal::CaptureStdout();
        // Each load returns 0 and writes nothing to either stream, and no image or sound is left
        // in its slot.
        EXPECT_EQ(LoadIndexedImage(index, 1, "orb.bmp"), 0);
        EXPECT_EQ(LoadIndexedSound(index, 1, "hit.wav", 0), 0);
        EXPECT_EQ(LoadIndexedSound(index, 2, "music.ogg", PlatSoundStreamed), 0);
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
        EXPECT_EQ(PlatImageWidth(1), 0);
        EXPECT_FALSE(PlatSoundExists(1));
        EXPECT_FALSE(PlatSoundExists(2));
    }
    // Released, the same files load.
    EXPECT_EQ(LoadIndexedImage(index, 1, "orb.bmp"), 1);
    EXPECT_EQ(LoadIndexedSound(index, 1, "hit.wav", 0), 1);
    EXPECT_EQ(LoadIndexedSound(index, 2, "music.ogg", PlatSoundStreamed), 1);
    PlatSoundEnd();
    PlatImagesEnd();
}

// The links of HostLinkTree.cmake, which the build machine made: they show
// as the folders they lead to, and each folder is still entered only once.
TEST_F(IndexTest, FolderLinksAreEnteredOnceAtTheFirstPathReachingThem) {
    // The index is built with the link tree's "loops" folder as the current folder.
    ASSERT_TRUE(PlatSetCurrentDir(VREM_LINK_TREE "/loops"));
    IndexDirectory(index, "", 16);
    const std::vector<std::string> names = ListingOrder("");
    // Whether x or y is entered first follows the listing order. The first one keeps its own file
    // under its name, and the other is reached only through its link, as "to y" or "to x".
    const bool xFirst =
        std::find(names.begin(), names.end(), "x") < std::find(names.begin(), names.end(), "y");
    std::vector<std::string> want = {"top.txt", "a\\b\\deep.txt"};
    for (const char* key : xFirst ? std::vector<const char*>{"x\\x.txt", "x\\to y\\y.txt"}
                                  : std::vector<const char*>{"y\\y.txt", "y\\to x\\x.txt"})
        want.push_back(key);
    EXPECT_EQ(Keys(index), Sorted(want));
}

TEST_F(IndexBudget, BranchingFolderLinksCostWhatTheFoldersCost) {
    IndexRoot(VREM_LINK_TREE "/branches");
    int files = 0;
    // Each folder is entered once at the first path reaching it, so 25 file.txt keys appear even
    // though two links at each level lead to the next.
    for (const auto& [key, entry] : AssetIndex) files += key.ends_with("file.txt");
    EXPECT_EQ(files, 25);
    EXPECT_EQ(AssetIndex.count("level0\\file.txt"), 1u);
}

TEST(CarefulOpen, DevicesPipesAndFilesHeldWithoutSharingAreRefused) {
    TempDir dir;
    WriteFile(dir.path + "/held", "12345");
    WriteFile(dir.path + "/free", "12345");
    // The process id keeps the pipe's name apart from that of any other running test.
    const std::string pipe = "\\\\.\\pipe\\vrem-test-" + std::to_string(GetCurrentProcessId());
    HANDLE server =
        CreateNamedPipeA(pipe.c_str(), PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE, 4, 0, 0, 0, nullptr);
    ASSERT_NE(server, INVALID_HANDLE_VALUE);
    Locked held(dir.path + "\\held");
    ASSERT_NE(held.handle, INVALID_HANDLE_VALUE);
    struct Case {
        std::string path;
        int64_t size; // -1: refused
    } const cases[] = {{"NUL", -1},
                       {dir.path + "\\nul.png", -1},
                       {pipe, -1},
                       {dir.path + "\\held", -1},
                       {dir.path + "\\free", 5},
                       {FullPath(dir.path + "/free"), 5}};
    for (const Case& c : cases) ExpectCarefulOpen(c.path, c.size);
    // The server end stays open until every case has run, so the pipe exists while its path is
    // tried.
    CloseHandle(server);
}

TEST_F(SoundBudget, DevicesAndHeldFilesFailAtOnce) {
    TempDir dir;
    WriteFile(dir.path + "/held.wav", MakeWav({1, 1, 8000, 8}, std::string(800, '\x80')));
    Locked held(dir.path + "/held.wav");
    ASSERT_NE(held.handle, INVALID_HANDLE_VALUE);
    // Each path is tried both plain and streamed, and every load must return false; a failure
    // message names the path and the flags.
    for (const std::string& path : {std::string("NUL"), dir.path + "\\held.wav"})
        for (int flags : {0, PlatSoundStreamed})
            EXPECT_FALSE(PlatSoundLoadFile(1, path, flags)) << path << flags;
}

} // namespace
