// The budget of PlatformLimits.h and of the asset index, each limit at its
// edge: files opened with care, images, zip packs, sounds and the index. A
// refusal that must come before the allocation is checked in a child process
// whose peak memory may hardly grow. test_budget_posix.cpp adds the FIFOs,
// devices and links of POSIX systems.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>

#include "BudgetTestSupport.h"
#include "HostileFiles.h"
#include "IndexedFile.h"
#include "TestSupport.h"
#include "platform/sdl/PlatSoundVorbisGuard.h"
#include "platform/PlatformFiles.h"
#include "platform/PlatformImage.h"
#include "platform/PlatformLimits.h"
#include "platform/PlatformSound.h"
#include "platform/PlatformZip.h"

namespace fs = std::filesystem;
using namespace budget_test;
using namespace hostile;

namespace {

// Each case pairs a name in the test folder with the size ExpectCarefulOpen should report, or -1
// for a refusal; the cases expect 100 bytes to open and 101 to be refused, so the two files sit
// one byte either side of that edge.
TEST(CarefulOpen, OnlyRegularFilesWithinTheLimitOpen) {
    TempDir dir;
    WriteFile(dir.path + "/small", "12345");
    WriteFile(dir.path + "/exact", std::string(100, 'x'));
    WriteFile(dir.path + "/over", std::string(101, 'x'));
    fs::create_directory(dir.path + "/folder");
    struct Case {
        const char* name;
        int64_t size; // -1: refused
    } const cases[] = {{"small", 5},   {"exact", 100}, {"over", -1},
                       {"folder", -1}, {"", -1},       {"missing", -1}};
    // An empty name gives the test folder followed by a slash, which is a second directory case;
    // "missing" names nothing on disk.
    for (const Case& c : cases) ExpectCarefulOpen(dir.path + "/" + c.name, c.size);
}

TEST(CarefulOpen, TheSizeIsFixedWhenOpenedAndSeeksStayInside) {
    TempDir dir;
    const std::string path = dir.path + "/growing";
    WriteFile(path, "abcdef");
    // The limit of 1000 would admit the file even after it grows to 506 bytes, so any read past 6
    // bytes would mean the size was looked up again after opening.
    PlatFile* file = PlatFileOpen(path, 1000);
    ASSERT_NE(file, nullptr);
    {
        // The stream closes at the end of this block, so the 500 bytes are on disk before the
        // reads below.
        std::ofstream more(path, std::ios::app);
        more << std::string(500, 'z');
    }
    char buffer[1000];
    // A request for 1000 bytes returns 6: the appended bytes lie beyond the size taken at open.
    EXPECT_EQ(PlatFileRead(file, buffer, sizeof buffer), 6);
    EXPECT_EQ(std::string(buffer, 6), "abcdef");
    EXPECT_EQ(PlatFileRead(file, buffer, sizeof buffer), 0);
    // Both seeks outside 0..6 fail, and the position stays at 6, as the Tell below shows.
    EXPECT_FALSE(PlatFileSeek(file, 7, SEEK_SET));
    EXPECT_FALSE(PlatFileSeek(file, -1, SEEK_SET));
    EXPECT_EQ(PlatFileTell(file), 6);
    // SEEK_END counts from the fixed size of 6, so -2 lands on 4 and a read of up to 10 bytes
    // yields only "ef".
    EXPECT_TRUE(PlatFileSeek(file, -2, SEEK_END));
    EXPECT_EQ(PlatFileRead(file, buffer, 10), 2);
    EXPECT_EQ(std::string(buffer, 2), "ef");
    // After that read the position is 6 again, and -4 from there gives 2.
    EXPECT_TRUE(PlatFileSeek(file, -4, SEEK_CUR));
    EXPECT_EQ(PlatFileTell(file), 2);
    PlatFileClose(file);
}

// PNG decoding is registered before each test, and every image is ended after it, so pixels held
// by one test never count against the next test's total.
class ImageBudget : public ::testing::Test {
  protected:
    void SetUp() override { PlatImageRegisterPng(); }
    void TearDown() override { PlatImagesEnd(); }
    // Passes the whole string, with its length as a 64-bit count, to the in-memory loader.
    static bool LoadBytes(int image, const std::string& bytes) {
        return PlatImageLoadMemory(image, bytes.data(), static_cast<int64_t>(bytes.size()));
    }
};

// Every case declares a size far larger than the bytes it carries, so a loader that trusted the
// declaration would have to allocate before finding the data missing.
TEST_F(ImageBudget, DeclaredSizesAreRefusedBeforeAnythingOfThatSizeIsAllocated) {
    struct Case {
        const char* what;
        std::string bytes;
    } const cases[] = {
        {"BMP of 30000 x 30000 x 32", BmpDeclaring(30000, 30000, 32)},
        {"BMP of 131072 x 131072, top-down", BmpDeclaring(131072, -131072, 32)},
        {"BMP of 8192 x 1024 without its rows", BmpDeclaring(8192, 1024, 32)},
        {"PNG with 2 GiB tEXt", PngWithHugeChunk("tEXt")},
        {"PNG with 2 GiB zTXt", PngWithHugeChunk("zTXt")},
        {"PNG with 2 GiB iTXt", PngWithHugeChunk("iTXt")},
        {"PNG with 2 GiB sPLT", PngWithHugeChunk("sPLT")},
        {"PNG of 1 x 1 with 160 MB of image data", PngWithEndlessData(int64_t{600} << 10)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // EXPECT_EXIT runs each case in its own child. The lambda is true only when the load
        // fails, and the child must exit with code 0.
        EXPECT_EXIT(ExitAfterRefusal([&c]() { return !LoadBytes(1, c.bytes); }),
                    ::testing::ExitedWithCode(0), "");
    }
}

// other is the floor of PlatImageMaxPixels / side, so side × other fits within the per-image area
// and side × (other + 1) always exceeds it.
TEST_F(ImageBudget, SidesAreaAndTotalAreBoundedAndReleasedPixelsCountAgain) {
    const int side = PlatImageMaxSide;
    const int other = static_cast<int>(PlatImageMaxPixels / side);
    // One pixel over the side limit is refused on either axis, whatever the area.
    EXPECT_FALSE(PlatImageCreate(1, side + 1, 1, 32));
    EXPECT_FALSE(PlatImageCreate(1, 1, side + 1, 32));
    EXPECT_FALSE(PlatImageCreate(1, side, other + 1, 32));
    // Two images at the limit fill the total; a third pixel does not fit.
    ASSERT_TRUE(PlatImageCreate(1, side, other, 32));
    // The same area with the sides swapped, in a second slot.
    ASSERT_TRUE(PlatImageCreate(2, other, side, 32));
    ASSERT_EQ(2 * PlatImageMaxPixels, PlatImageMaxTotalPixels);
    EXPECT_FALSE(PlatImageCreate(3, 1, 1, 32));
    // Replacing an image frees its pixels first; a failed load frees them too.
    EXPECT_TRUE(PlatImageCreate(1, side, other, 32));
    EXPECT_FALSE(LoadBytes(1, "not an image"));
    // Sixteen by sixteen fits only because the failed load emptied slot 1; slot 2 still holds its
    // half of the total.
    EXPECT_TRUE(PlatImageCreate(3, 16, 16, 32));
    const std::string bmp = BmpDeclaring(2, 2, 32);
    // A small image from the same BMP builder loads into a fresh slot while slots 2 and 3 are
    // still held.
    EXPECT_TRUE(LoadBytes(4, bmp));
    EXPECT_EQ(PlatImageWidth(4), 2);
    // Ending all images returns the whole total, so a maximum image fits in slot 1 again.
    PlatImagesEnd();
    EXPECT_TRUE(PlatImageCreate(1, side, other, 32));
}

TEST_F(ImageBudget, FilesOverTheLimitAreNotRead) {
    TempDir dir;
    // A valid PNG padded after its end to one byte over the limit.
    std::string png = PngSignature + PngChunk("IHDR", PngHeader(1, 1, 0));
    // The image data is a compressed stream built bit by bit, with a checksum over the two raw
    // bytes it decodes to, so the 1 x 1 image is valid and its pixel can be checked.
    BitWriter bits;
    bits.out = std::string("\x78\x01", 2);
    bits.Put(1, 1);
    bits.Put(1, 2);
    bits.PutCode(0x30, 8);
    bits.PutCode(0x30 + 9, 8);
    bits.PutCode(0, 7);
    bits.Flush();
    PutBe32(bits.out, static_cast<uint32_t>(adler32(adler32(0, nullptr, 0),
                                                    reinterpret_cast<const Bytef*>("\0\x09"), 2)));
    png += PngChunk("IDAT", bits.out) + PngChunk("IEND", "");
    // The zero padding follows the IEND chunk and makes fits.png exactly PlatFileMaxBytes long;
    // over.png is one byte longer.
    WriteFile(dir.path + "/fits.png", png + std::string(PlatFileMaxBytes - png.size(), '\0'));
    WriteFile(dir.path + "/over.png", png + std::string(PlatFileMaxBytes - png.size() + 1, '\0'));
    EXPECT_TRUE(PlatImageLoadFile(1, dir.path + "/fits.png"));
    EXPECT_EQ(PlatImagePixel(1, 0, 0), 0x090909u);
    // The image part is byte for byte the same as the file that loaded; only the file's length
    // differs.
    EXPECT_FALSE(PlatImageLoadFile(1, dir.path + "/over.png"));
}

// Each test closes every pack afterwards, so the count of open packs starts from zero.
class ZipBudget : public ::testing::Test {
  protected:
    void TearDown() override { PlatZipCloseAll(); }
    // A pack of `count` small entries at `name` in the test folder.
    std::string Pack(const std::string& name, int count) {
        std::vector<ZipItem> entries;
        for (int i = 0; i < count; i++) entries.push_back({"e" + std::to_string(i), "data", true});
        const std::string path = dir.path + "/" + name;
        MakeZip(path, entries);
        return path;
    }
    TempDir dir;
};

TEST_F(ZipBudget, DeclaredEntriesAndDirectoryBytesAreCheckedBeforeOpening) {
    const std::string four = Pack("four.zip", 4);
    // The second argument bounds the entries: a pack of 4 is refused with 3 and opens with 4.
    EXPECT_EQ(PlatZipOpen(four, 3), 0);
    EXPECT_NE(PlatZipOpen(four, 4), 0);

    // End records hidden in the comment count too: libzip tries every one.
    std::string bytes = ReadFileBytes(four);
    // Two extra end records, each declaring 30000 entries, make up the archive comment.
    const std::string comment = ZipEndRecord(30000, 0) + ZipEndRecord(30000, 0);
    std::string withComment = bytes;
    // The last two bytes of the end record give the comment's length. The low byte takes the size
    // and the high byte is 0, so this works only while the comment is shorter than 256 bytes.
    withComment.replace(withComment.size() - 2, 2,
                        std::string{static_cast<char>(comment.size()), 0});
    WriteFile(dir.path + "/records.zip", withComment + comment);
    // The 4 real entries plus 2 × 30000 declared ones make 60004, so a limit one lower refuses the
    // pack.
    EXPECT_EQ(PlatZipOpen(dir.path + "/records.zip", 60003), 0);
    EXPECT_NE(PlatZipOpen(dir.path + "/records.zip", 60004), 0);

    // A directory declared larger than the limit.
    std::string big = bytes;
    const std::string size = [] {
        std::string s;
        PutLe(s, PlatZipMaxDirectoryBytes + 1, 4);
        return s;
    }();
    // With no comment, the end record is the last 22 bytes, and its directory-size field starts 12
    // bytes in.
    big.replace(big.size() - 22 + 12, 4, size);
    WriteFile(dir.path + "/big.zip", big);
    // The default limits apply here, and only the declared directory size is over them.
    EXPECT_EQ(PlatZipOpen(dir.path + "/big.zip"), 0);
}

TEST_F(ZipBudget, OpenPacksAreBounded) {
    const std::string path = Pack("one.zip", 1);
    // Every open of the same pack takes a slot of its own, up to PlatZipMaxOpenPacks.
    for (int i = 0; i < PlatZipMaxOpenPacks; i++) ASSERT_NE(PlatZipOpen(path), 0) << i;
    EXPECT_EQ(PlatZipOpen(path), 0);
    // Closing all packs frees every slot, so the same pack opens again.
    PlatZipCloseAll();
    EXPECT_NE(PlatZipOpen(path), 0);
}

TEST_F(ZipBudget, EntriesCompressedBeyondTheLimitAreNotRead) {
    // Incompressible bytes, stored as deflate blocks a little larger.
    std::string noise(static_cast<size_t>(PlatFileMaxBytes) + 16, '\0');
    // Each byte is the top byte of a linear congruential state. The fixed seed gives the same
    // bytes on every run.
    uint32_t state = 1;
    for (char& c : noise) {
        state = state * 1664525u + 1013904223u;
        c = static_cast<char>(state >> 24);
    }
    MakeZip(dir.path + "/noise.zip", {{"noise", noise, true}, {"small", "abc", true}});
    const int pack = PlatZipOpen(dir.path + "/noise.zip");
    ASSERT_NE(pack, 0);
    std::string buffer(16, '\0');
    // Only 16 bytes are asked for, yet the read fails: it is the entry's size that is judged, not
    // the request.
    EXPECT_EQ(PlatZipRead(pack, buffer.data(), 16, "noise"), -1);
    // A small entry in the same pack still reads, so the refusal is per entry, not per pack.
    EXPECT_EQ(PlatZipRead(pack, buffer.data(), 3, "small"), 3);
}

// The budget is 64 sub-folders of 255 files (Files), each costing 256 entries.
static_assert(MaxIndexEntries == 64 * 256);

TEST_F(IndexBudget, EntriesStopAtTheBudgetOverAllRootsUntilTheIndexIsMadeAgain) {
    // Sixty-four sub-folders at 256 entries each use the whole budget of 16384. The index
    // therefore holds 64 × 255 = 16320 files, and the 65th sub-folder is left out.
    Files(dir.path + "/many", 65 * 255); // one sub-folder more than the budget
    Files(dir.path + "/later", 5);
    IndexRoot(dir.path + "/many");
    EXPECT_EQ(AssetIndex.size(), 64u * 255);
    // The budget is shared by all roots, so once it is spent a second root adds nothing.
    IndexRoot(dir.path + "/later");
    EXPECT_EQ(AssetIndex.size(), 64u * 255);
    // Building the index anew also resets the budget, so the five files of the later root fit.
    CreateAssetIndex();
    IndexRoot(dir.path + "/later");
    EXPECT_EQ(AssetIndex.size(), 5u);
}

TEST_F(IndexBudget, APackDeclaringMoreThanIsLeftStaysALooseFile) {
    Files(dir.path + "/first", 63 * 255 + 245); // 63 x 256 + 246 entries: 10 are left
    std::vector<ZipItem> entries;
    for (int i = 0; i < 20; i++) entries.push_back({"packed" + std::to_string(i), "p", true});
    fs::create_directories(dir.path + "/second");
    MakeZip(dir.path + "/second/a.zip", entries);
    IndexRoot(dir.path + "/first");
    IndexRoot(dir.path + "/second");
    // The pack declares 20 entries but only 10 are left, so it is kept under its own name as a
    // plain file, and none of its entries are indexed.
    EXPECT_EQ(AssetIndex.count("a.zip"), 1u);
    EXPECT_EQ(AssetIndex.count("packed0"), 0u);

    CreateAssetIndex();
    IndexRoot(dir.path + "/second");
    EXPECT_EQ(AssetIndex.count("packed19"), 1u);
    // Against a fresh budget the pack is opened: its 20 entries plus the pack's own key make 21.
    EXPECT_EQ(AssetIndex.size(), 21u);
}

TEST_F(SoundBudget, SoundsDecodedWholeAreBoundedInWhatIsKeptAndWhatIsDecoded) {
    const int seconds = PlatSoundMaxWholeSeconds;
    struct Case {
        const char* what;
        uint32_t rate;
        double seconds;
        bool loads;
    } const cases[] = {
        {"just within, at the mix rate", 44100, seconds - 0.5, true},
        {"just over, at the mix rate", 44100, seconds + 0.5, false},
        {"short, at a rate that costs much to decode", 192000, seconds * 0.45, true},
        {"over the decoded samples though short", 192000, seconds * 0.55, false},
    };
    // Per second of the limit, 0.45 at 192000 decodes 86400 frames and 0.55 decodes 105600,
    // against 44100 at the mix rate. Only the second is refused, so the bound on decoded frames
    // lies between those two counts.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto frames = static_cast<size_t>(c.rate * c.seconds);
        EXPECT_EQ(LoadBytes(MakeWav({1, 1, c.rate, 8}, std::string(frames, '\x90')), 0), c.loads);
    }
    // Ogg Vorbis decoded whole stops at the limit.
    EXPECT_TRUE(LoadBytes(SilentOgg(8000, 8000 * (seconds - 1), 3), 0));
    EXPECT_FALSE(LoadBytes(SilentOgg(8000, 8000 * (seconds + 1), 3), 0));
    // The same sound over the limit loads when streamed, since the whole-decode limit does not
    // apply.
    EXPECT_TRUE(LoadBytes(SilentOgg(8000, 8000 * (seconds + 1), 3), PlatSoundStreamed));
}

TEST_F(SoundBudget, VorbisOverTheCodebookOrLinkLimitIsRefusedBeforeTheDecoderAllocates) {
    const std::string bomb = OggWithHugeCodebooks();
    // The codebook bomb must be refused in the child both when decoded whole and when streamed.
    for (int flags : {0, PlatSoundStreamed}) {
        EXPECT_EXIT(ExitAfterRefusal([&]() { return !LoadBytes(bomb, flags); }),
                    ::testing::ExitedWithCode(0), "")
            << flags;
    }
    const std::string link = SilentOgg(8000, 800, 1);
    // A chain of exactly PlatVorbisMaxLinks links streams; one more link is refused both when
    // streamed and when decoded whole.
    EXPECT_TRUE(LoadBytes(ChainedOgg(link, PlatVorbisMaxLinks), PlatSoundStreamed));
    EXPECT_FALSE(LoadBytes(ChainedOgg(link, PlatVorbisMaxLinks + 1), PlatSoundStreamed));
    EXPECT_FALSE(LoadBytes(ChainedOgg(link, PlatVorbisMaxLinks + 1), 0));
}

// A Vorbis set-up packet holding one ordered codebook of `entries` entries of
// one dimension, all of one code length, and nothing after it.
std::string SetupWithOneCodebook(uint32_t entries) {
    BitWriter setup;
    setup.out = std::string("\x05vorbis", 7);
    setup.Put(0, 8); // one codebook
    setup.Put(0x564342, 24);
    // One dimension, written in 16 bits; the entry count follows in 24.
    setup.Put(1, 16);
    setup.Put(entries, 24);
    setup.Put(1, 1); // ordered
    // length is the smallest with 2^length ≥ entries, written minus one in 5 bits; for example, 5
    // entries give length 3, written as 2.
    int length = 1;
    while ((uint64_t{1} << length) < entries) length++;
    setup.Put(static_cast<uint32_t>(length - 1), 5);
    // bits is the bit length of entries, the width the run count is written with; for example, 5
    // entries need 3 bits.
    int bits = 0;
    while ((uint64_t{1} << bits) <= entries) bits++;
    setup.Put(entries, bits); // every entry in one run
    setup.Put(0, 4);          // no values
    setup.Flush();
    return setup.out;
}

TEST(VorbisGuard, CodebookCellsAreAddedUpAgainstTheBudget) {
    // Cells are entries x (dimensions + 1): entries of one dimension count twice.
    const auto half = static_cast<uint32_t>(PlatVorbisMaxCodebookCells / 2);
    for (uint32_t entries : {half, half + 1}) {
        const std::string packet = SetupWithOneCodebook(entries);
        EXPECT_EQ(VorbisSetupWithinBudget(reinterpret_cast<const unsigned char*>(packet.data()),
                                          static_cast<long>(packet.size())),
                  entries == half)
            << entries;
    }
    // Packets that are no set-up header pass: the decoder judges them.
    const unsigned char comment[] = "\x03vorbis";
    // A packet with a different type byte, length 7 without the string's terminating zero, is not
    // judged as a set-up.
    EXPECT_TRUE(VorbisSetupWithinBudget(comment, 7));
}

} // namespace
