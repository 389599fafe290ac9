// Loading sounds and images by logical name from loose files and zip packs,
// and the start-up asset table.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "AssetTable.h"
#include "ImageTestFiles.h"
#include "IndexedFile.h"
#include "SoundTestFiles.h"
#include "TestSupport.h"
#include "ZipTestFiles.h"
#include "platform/PlatformFiles.h"
#include "platform/PlatformImage.h"
#include "platform/PlatformSound.h"
#include "platform/PlatformZip.h"

namespace {

// Mono 16-bit PCM WAV of `frames` frames of a ramp.
std::string MonoRampWav(int frames) {
    // The sample value is (i * 97) % 20000 - 10000, so it stays within -10000..9999 and fits
    // int16_t. For example, frame 1 gives 97 - 10000 = -9903. The ramp wraps back to -10000 about
    // every 206 frames.
    std::vector<int16_t> samples;
    for (int i = 0; i < frames; i++)
        samples.push_back(static_cast<int16_t>((i * 97) % 20000 - 10000));
    return MakeWav({1, 1, 22050, 16}, Pcm16(samples));
}

// Mono Ogg Vorbis of `frames` frames of a 441 Hz sine at 44100 Hz.
std::string MonoSineOgg(int64_t frames) {
    // The step 0.0628318 is about 2π/100, so one cycle spans 100 samples. At 44100 Hz that is 441
    // Hz, with a peak of 0.5.
    return MakeOgg(1, 44100, frames, 0.3f, [](int64_t i, int) {
        return 0.5f * std::sin(static_cast<float>(i) * 0.0628318f);
    });
}

// Image and sound numbers, open packs and AssetIndex are all global. SetUp registers the PNG and
// Ogg decoders before any test loads. TearDown frees all four kinds of state, so nothing loaded in
// one test is seen by the next.
class AssetLoad : public ::testing::Test {
  protected:
    void SetUp() override {
        PlatImageRegisterPng();
        PlatSoundRegisterOgg();
    }
    void TearDown() override {
        PlatImagesEnd();
        PlatSoundEnd();
        PlatZipCloseAll();
        AssetIndex.clear();
    }

    // Writes a loose file and indexes it under `key`.
    void AddLoose(const std::string& key, const std::string& bytes) {
        // The key keeps its backslashes as the lookup name, while the file on disk gets forward
        // slashes. For example, "a\\rgba8.png" is written to <dir>/loose/a/rgba8.png.
        std::string path = dir.path + "/loose/" + key;
        std::replace(path.begin(), path.end(), '\\', '/');
        WriteFile(path, bytes);
        // Pack number 0 marks a loose file, whose source is a full path. The declared size is the
        // exact byte count written.
        index[key] = AssetEntry{0, path, static_cast<int32_t>(bytes.size())};
    }

    // Writes a pack holding `entries`, deflated, and opens it.
    int MakePack(const std::string& name, std::vector<ZipItem> entries) {
        std::string path = dir.path + "/" + name;
        // Every entry is forced to deflate, so packed loads always go through decompression rather
        // than a stored copy.
        for (ZipItem& entry : entries) entry.deflate = true;
        MakeZip(path, entries);
        int pack = PlatZipOpen(path);
        // Zero means the open failed; the test goes on, and lookups in that pack then fail.
        EXPECT_NE(pack, 0) << path;
        return pack;
    }

    TempDir dir;
    AssetMap index;
};

// Same size, transparency and pixels in both images.
void ExpectSameImage(int a, int b) {
    // These ASSERTs return only from this helper, so callers still run their later checks after a
    // mismatch.
    ASSERT_TRUE(PlatImageExists(a));
    ASSERT_TRUE(PlatImageExists(b));
    ASSERT_EQ(PlatImageWidth(a), PlatImageWidth(b));
    ASSERT_EQ(PlatImageHeight(a), PlatImageHeight(b));
    EXPECT_EQ(PlatImageHasTransparency(a), PlatImageHasTransparency(b));
    int w = PlatImageWidth(a), h = PlatImageHeight(a);
    // Each buffer is w * h * 4 bytes from each image, read after the sizes are checked equal, so
    // neither read overruns.
    std::vector<uint8_t> pa(PlatImageRGBA(a), PlatImageRGBA(a) + w * h * 4);
    std::vector<uint8_t> pb(PlatImageRGBA(b), PlatImageRGBA(b) + w * h * 4);
    EXPECT_EQ(pa, pb);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) ASSERT_EQ(PlatImagePixel(a, x, y), PlatImagePixel(b, x, y));
}

// Each file is loaded three ways: loose, from a deflated pack, and straight from memory. All three
// must agree. The "b\\bmp24.png" key holds BMP bytes under a .png name and must still load.
TEST_F(AssetLoad, PackedAndLooseImagesAreIdentical) {
    struct File {
        const char* key;
        std::string bytes;
    } files[] = {
        {"a\\rgba8.png", MakePng({"", PNG_COLOR_TYPE_RGB_ALPHA, 8, false, false})},
        {"a\\gray16.png", MakePng({"", PNG_COLOR_TYPE_GRAY, 16, false, false})},
        {"a\\palette.png", MakePng({"", PNG_COLOR_TYPE_PALETTE, 4, true, true})},
        {"a\\rgbkey.png", MakePng({"", PNG_COLOR_TYPE_RGB, 8, false, true})},
        {"b\\bmp24.png", MakeBmp(5, 3, 24,
                                 [](int x, int y) {
                                     return Rgba{uint8_t(x * 9), uint8_t(y), 7, 0};
                                 })},
        {"b\\bmp32.bmp", MakeBmp(4, 4, 32,
                                 [](int x, int y) {
                                     return Rgba{1, uint8_t(x), uint8_t(y), uint8_t(x * y * 16)};
                                 })},
    };
    std::vector<ZipItem> entries;
    for (const File& f : files) {
        // Zip entry names use forward slashes. The packed index key is "packed\\" plus the
        // original backslash key, and its source is the slashed entry name.
        std::string name = f.key;
        std::replace(name.begin(), name.end(), '\\', '/');
        entries.push_back({name, f.bytes});
    }
    int pack = MakePack("images.zip", entries);
    for (const File& f : files) {
        SCOPED_TRACE(f.key);
        std::string name = f.key;
        std::replace(name.begin(), name.end(), '\\', '/');
        AddLoose(f.key, f.bytes);
        index[std::string("packed\\") + f.key] =
            AssetEntry{pack, name, static_cast<int32_t>(f.bytes.size())};
        // Numbers 1, 2 and 3 are reused on each pass, so every load replaces the image left by the
        // previous format.
        ASSERT_EQ(LoadIndexedImage(index, 1, f.key), 1);
        ASSERT_EQ(LoadIndexedImage(index, 2, std::string("packed\\") + f.key), 1);
        ExpectSameImage(1, 2);
        // Straight from the bytes, for a loader that would fail both ways alike.
        ASSERT_TRUE(PlatImageLoadMemory(3, f.bytes.data(), static_cast<int64_t>(f.bytes.size())));
        ExpectSameImage(1, 3);
    }
}

// Lookup lower-cases the asked name but keeps its separators. "Textures\\ORB.png" finds
// "textures\\orb.png", while "textures/orb.png" finds nothing and returns 0.
TEST_F(AssetLoad, NamesAreLowerCasedButSeparatorsKept) {
    std::string bmp = MakeBmp(2, 2, 24, [](int, int) { return Rgba{1, 2, 3, 255}; });
    AddLoose("textures\\orb.png", bmp);
    EXPECT_EQ(LoadIndexedImage(index, 8, "Textures\\ORB.png"), 1);
    EXPECT_EQ(PlatImageWidth(8), 2);
    EXPECT_EQ(LoadIndexedImage(index, 7, "textures/orb.png"), 0);
    EXPECT_FALSE(PlatImageExists(7));
    // A name the index lacks leaves the number as it was.
    ASSERT_TRUE(PlatImageCreate(5, 3, 3, 32));
    // A name the index lacks must not touch the number: image 5 keeps its 3x3 size.
    EXPECT_EQ(LoadIndexedImage(index, 5, "textures\\missing.png"), 0);
    EXPECT_EQ(PlatImageWidth(5), 3);

    std::string wav = MonoRampWav(100);
    AddLoose("sounds\\click.wav", wav);
    EXPECT_EQ(LoadIndexedSound(index, SoundClick, "Sounds\\Click.WAV", 0), 1);
    EXPECT_TRUE(PlatSoundExists(SoundClick));
    EXPECT_EQ(LoadIndexedSound(index, SoundHit, "sounds/click.wav", 0), 0);
    EXPECT_FALSE(PlatSoundExists(SoundHit));
}

TEST_F(AssetLoad, LooseFilesLoadFromTheirAbsolutePathWhereverWeAre) {
    AddLoose("maps\\testlevel\\color.png",
             MakePng({"", PNG_COLOR_TYPE_RGB, 8, false, false, 4, 4}));
    // The directory is restored before the EXPECTs, so a failure cannot leave later tests in the
    // temporary directory.
    std::string saved = PlatCurrentDir();
    TempDir elsewhere;
    ASSERT_TRUE(PlatSetCurrentDir(elsewhere.path));
    // The entry's path was built from dir.path, so it resolves no matter what the current
    // directory is.
    int32_t loaded = LoadIndexedImage(index, 3, "maps\\testlevel\\color.png");
    PlatSetCurrentDir(saved);
    EXPECT_EQ(loaded, 1);
    EXPECT_EQ(PlatImageWidth(3), 4);
}

TEST_F(AssetLoad, PackEntryIsReadUpToItsDeclaredSizeOnly) {
    std::string png = MakePng({"", PNG_COLOR_TYPE_RGB_ALPHA, 8, true, false});
    std::string cut = png.substr(0, png.size() / 2);
    // The "cut" entry holds the first half of the same PNG, so it is a valid zip entry with an
    // undecodable image.
    int pack = MakePack("p.zip", {{"x/full.png", png}, {"x/cut.png", cut}});
    const int32_t real = static_cast<int32_t>(png.size());
    struct Case {
        const char* what;
        int pack;
        const char* source;
        int32_t size;
        bool loads;
    } cases[] = {
        {"exact size", pack, "x/full.png", real, true},
        {"declared larger: zero tail", pack, "x/full.png", real + 4096, true},
        {"declared one byte short", pack, "x/full.png", real - 1, false},
        {"truncated entry", pack, "x/cut.png", static_cast<int32_t>(cut.size()), false},
        {"truncated entry declared whole", pack, "x/cut.png", real, false},
        {"entry missing from pack", pack, "x/none.png", real, false},
        {"name with other case", pack, "X/FULL.PNG", real, false},
        {"pack not open", pack + 1000, "x/full.png", real, false},
        {"zero size", pack, "x/full.png", 0, false},
        {"negative size", pack, "x/full.png", -1, false},
        {"most negative size", pack, "x/full.png", INT32_MIN, false},
        {"absurd size", pack, "x/full.png", INT32_MAX, false},
        {"beyond the packed limit", pack, "x/full.png", (256 << 20) + 1, false},
    };
    // Image 4 is remade as 1x1 before each case. A failed load must empty it (width 0) and a good
    // one must give the PNG's width of 13. So each case shows that a failed read clears the number
    // rather than keeping the old image.
    for (const Case& c : cases) {
        index["t.png"] = AssetEntry{c.pack, c.source, c.size};
        ASSERT_TRUE(PlatImageCreate(4, 1, 1, 32));
        EXPECT_EQ(LoadIndexedImage(index, 4, "t.png"), c.loads ? 1 : 0) << c.what;
        EXPECT_EQ(PlatImageWidth(4), c.loads ? 13 : 0) << c.what;
    }
}

TEST_F(AssetLoad, DamagedPackEntriesFailWithoutHarm) {
    std::string png = MakePng({"", PNG_COLOR_TYPE_RGB, 8, false, false, 64, 64});
    std::string path = dir.path + "/damaged.zip";
    MakeZip(path, {{"a.png", png, true}, {"b.png", png, true}});
    // Spoil the middle of the first entry's compressed data.
    std::string zip = ReadFileBytes(path);
    // A zip local file header is 30 fixed bytes followed by the name, here 5 bytes, and then an
    // extra field.
    size_t data = 30 + 5; // local header and name, no extra field from libzip
    ASSERT_EQ(zip.compare(30, 5, "a.png"), 0);
    // The extra field's length is the little-endian 16-bit value at header offsets 28 and 29, so
    // the data starts at 35 + extra.
    uint16_t extra = static_cast<uint8_t>(zip[28]) | static_cast<uint8_t>(zip[29]) << 8;
    data += extra;
    // Bytes 20 to 27 of the first entry's compressed data are flipped with 0x33. The second
    // entry's bytes are left unchanged.
    for (size_t i = 0; i < 8; i++)
        zip[data + 20 + i] = static_cast<char>(zip[data + 20 + i] ^ 0x33);
    WriteFile(path, zip);
    int pack = PlatZipOpen(path);
    ASSERT_NE(pack, 0);
    index["a.png"] = AssetEntry{pack, "a.png", static_cast<int32_t>(png.size())};
    index["b.png"] = AssetEntry{pack, "b.png", static_cast<int32_t>(png.size())};
    EXPECT_EQ(LoadIndexedImage(index, 1, "a.png"), 0);
    EXPECT_FALSE(PlatImageExists(1));
    EXPECT_EQ(LoadIndexedImage(index, 2, "b.png"), 1) << "the undamaged neighbour still loads";
}

// Mixes `frames` frames of `sound` played alone, once, at full volume.
std::vector<float> MixAlone(int sound, int frames) {
    // The buffer holds frames * PlatSoundMixChannels floats. The sound is stopped afterwards, so
    // the next call mixes from its start again.
    std::vector<float> out(static_cast<size_t>(frames) * PlatSoundMixChannels);
    PlatSoundPlay(sound, 100, false);
    PlatSoundMix(out.data(), frames);
    PlatSoundStop(sound);
    return out;
}

TEST_F(AssetLoad, PackedAndLooseSoundsAreIdentical) {
    std::string wav = MonoRampWav(3000), ogg = MonoSineOgg(20000);
    AddLoose("sounds\\hit.wav", wav);
    AddLoose("sounds\\music.ogg", ogg);
    int pack = MakePack("s.zip", {{"hit.wav", wav}, {"music.ogg", ogg}});
    index["packed\\hit.wav"] = AssetEntry{pack, "hit.wav", static_cast<int32_t>(wav.size())};
    index["packed\\music.ogg"] = AssetEntry{pack, "music.ogg", static_cast<int32_t>(ogg.size())};

    ASSERT_EQ(LoadIndexedSound(index, 1, "sounds\\hit.wav", 0), 1);
    ASSERT_EQ(LoadIndexedSound(index, 2, "packed\\hit.wav", 0), 1);
    ASSERT_EQ(LoadIndexedSound(index, 3, "sounds\\music.ogg", 0), 1);
    ASSERT_EQ(LoadIndexedSound(index, 4, "packed\\music.ogg", 0), 1);
    EXPECT_GT(PlatSoundFrames(1), 0);
    EXPECT_EQ(PlatSoundFrames(1), PlatSoundFrames(2));
    EXPECT_GT(PlatSoundFrames(3), 0);
    EXPECT_EQ(PlatSoundFrames(3), PlatSoundFrames(4));
    // The first 2048 mixed frames must match exactly, so a packed source decodes to the same
    // samples as the loose one.
    EXPECT_EQ(MixAlone(1, 2048), MixAlone(2, 2048));
    EXPECT_EQ(MixAlone(3, 2048), MixAlone(4, 2048));
}

TEST_F(AssetLoad, StreamedSoundFromAPackKeepsItsBufferWhilePlaying) {
    std::string ogg = MonoSineOgg(44100 * 3);
    int pack = MakePack("m.zip", {{"sounds/music/turmoil_short.ogg", ogg}});
    index["sounds\\music\\turmoil_short.ogg"] =
        AssetEntry{pack, "sounds/music/turmoil_short.ogg", static_cast<int32_t>(ogg.size())};
    ASSERT_EQ(
        LoadIndexedSound(index, SoundMusic, "sounds\\music\\turmoil_short.ogg", SoundStreamed), 1);
    ASSERT_TRUE(PlatSoundIsStreamed(SoundMusic));
    // This count is taken before playing. A rise after mixing shows that the stream still reads
    // from the block the load left in memory.
    int64_t before = PlatSoundSourceBytesRead(SoundMusic);
    // Decoding while it plays reads the block the load left behind; a freed
    // block shows here under the address sanitizer.
    PlatSoundPlay(SoundMusic, 100, true);
    std::vector<float> out(4096 * PlatSoundMixChannels);
    float loudest = 0;
    // 40 mixes of 4096 frames is 163840 frames, more than the 132300 in the three-second Ogg, so
    // playback loops. With a sine peak of 0.5, loudest above 0.2 shows that real samples came out.
    for (int i = 0; i < 40; i++) {
        PlatSoundMix(out.data(), 4096);
        for (float v : out) loudest = std::max(loudest, std::fabs(v));
    }
    EXPECT_GT(PlatSoundSourceBytesRead(SoundMusic), before);
    EXPECT_GT(loudest, 0.2f);

    // Loading the number again replaces the stream, whose block goes with it.
    std::string wav = MonoRampWav(10);
    int other = MakePack("w.zip", {{"w.wav", wav}});
    index["w.wav"] = AssetEntry{other, "w.wav", static_cast<int32_t>(wav.size())};
    // This reloads SoundMusic from another pack. The result must be a whole WAV even though
    // streaming is asked for.
    ASSERT_EQ(LoadIndexedSound(index, SoundMusic, "w.wav", SoundStreamed), 1);
    EXPECT_FALSE(PlatSoundIsStreamed(SoundMusic)) << "WAV loads whole even when asked to stream";
    EXPECT_GT(PlatSoundFrames(SoundMusic), 0);
}

TEST_F(AssetLoad, UndecodableSoundsFailAndLeaveTheNumberEmpty) {
    std::string wav = MonoRampWav(50);
    int pack = MakePack("bad.zip",
                        {{"zeros.wav", std::string(200, '\0')}, {"cut.wav", wav.substr(0, 20)}});
    struct Case {
        const char* what;
        AssetEntry entry;
        int32_t flags;
    } cases[] = {
        {"zeros", {pack, "zeros.wav", 200}, 0},
        {"zeros streamed", {pack, "zeros.wav", 200}, SoundStreamed},
        {"cut header", {pack, "cut.wav", 20}, 0},
        {"missing entry", {pack, "none.wav", 100}, SoundStreamed},
        {"negative size", {pack, "zeros.wav", -200}, 0},
        {"absurd size", {pack, "zeros.wav", INT32_MAX}, SoundStreamed},
        {"missing loose file", {0, dir.path + "/none.wav", 100}, 0},
    };
    // Every case uses number 2 and must leave it empty, including the negative and INT32_MAX sizes
    // and the missing loose path.
    for (const Case& c : cases) {
        index["s.wav"] = c.entry;
        EXPECT_EQ(LoadIndexedSound(index, 2, "s.wav", c.flags), 0) << c.what;
        EXPECT_FALSE(PlatSoundExists(2)) << c.what;
    }
}

TEST_F(AssetLoad, LoadAssetsWithoutDataStillCreatesThePixel) {
    CreateAssetIndex();
    LoadAssets();
    // These loops rely on ImagePlayerCollision..ImageOrb and SoundMusic..SoundHit being contiguous
    // number ranges.
    for (int n = ImagePlayerCollision; n <= ImageOrb; n++) EXPECT_FALSE(PlatImageExists(n)) << n;
    for (int n = SoundMusic; n <= SoundHit; n++) EXPECT_FALSE(PlatSoundExists(n)) << n;
    // Even with an empty index, LoadAssets makes ImagePixel a 1x1 image whose only pixel reads
    // 0xFF000000.
    ASSERT_TRUE(PlatImageExists(ImagePixel));
    EXPECT_EQ(PlatImageWidth(ImagePixel), 1);
    EXPECT_EQ(PlatImageHeight(ImagePixel), 1);
    EXPECT_EQ(PlatImagePixel(ImagePixel, 0, 0), 0xFF000000u);
}

TEST_F(AssetLoad, LoadAssetsLoadsTheTableFromIndexedRoots) {
    // Two roots as the launcher names them: part loose, part packed, one
    // image a BMP under its .png name, and the second root overriding one.
    std::string root = dir.path + "/data";
    auto png = [](int w, int h) {
        return MakePng({"", PNG_COLOR_TYPE_RGB_ALPHA, 8, false, false, w, h});
    };
    WriteFile(root + "/base/textures/player/collision.png", png(16, 32));
    WriteFile(root + "/base/maps/testlevel/collision.png", png(40, 30));
    WriteFile(root + "/base/maps/testlevel/color.png", MakeBmp(40, 30, 24, [](int x, int y) {
                  return Rgba{uint8_t(x), uint8_t(y), 0, 255};
              }));
    WriteFile(root + "/base/sounds/click.wav", MonoRampWav(100));
    MakeZip(root + "/base/player.zip", {{"textures/player/stand.png", png(32, 32), true},
                                        {"textures/player/walk.png", png(64, 32), true},
                                        {"textures/player/jump.png", png(32, 32), true},
                                        {"textures/player/run.png", png(96, 32), true}});
    MakeZip(root + "/base/sounds.zip",
            {{"sounds/launch.wav", MonoRampWav(200), true},
             {"sounds/hit.wav", MonoRampWav(300), true},
             {"sounds/music/turmoil_short.ogg", MonoSineOgg(30000), true}});
    WriteFile(root + "/base/textures/orb.png", png(8, 8));
    WriteFile(root + "/kl/textures/orb.png", png(12, 12));

    CreateAssetIndex();
    std::string saved = PlatCurrentDir();
    // Each root is indexed with itself as the current directory, so keys are relative to the root.
    // /kl is indexed after /base, so its 12x12 orb replaces the 8x8 one.
    for (const char* r : {"/base", "/kl"}) {
        ASSERT_TRUE(PlatSetCurrentDir(root + r));
        IndexDirectory(AssetIndex, "", 16);
    }
    PlatSetCurrentDir(saved);
    LoadAssets();

    struct Want {
        int image, width, height;
    } wants[] = {{ImagePlayerCollision, 16, 32},
                 {ImageLevelCollision, 40, 30},
                 {ImageLevelColor, 40, 30},
                 {ImagePlayerStand, 32, 32},
                 {ImagePlayerWalk, 64, 32},
                 {ImagePlayerJump, 32, 32},
                 {ImagePlayerRun, 96, 32},
                 {ImageOrb, 12, 12},
                 {ImagePixel, 1, 1}};
    for (const Want& w : wants) {
        EXPECT_EQ(PlatImageWidth(w.image), w.width) << w.image;
        EXPECT_EQ(PlatImageHeight(w.image), w.height) << w.image;
    }
    // The BMP texel at (5, 7) is Rgba{5, 7, 0, 255}. It reads back with red in the low byte and
    // green in the next, giving 0x000705, with 0 in the top byte.
    EXPECT_EQ(PlatImagePixel(ImageLevelColor, 5, 7), 0x000705u) << "BMP without alpha";
    EXPECT_TRUE(PlatSoundIsStreamed(SoundMusic));
    EXPECT_GT(PlatSoundFrames(SoundClick), 0);
    // The click, launch and hit ramps have 100, 200 and 300 frames, so rising frame counts show
    // that each name got its own file.
    EXPECT_GT(PlatSoundFrames(SoundLaunch), PlatSoundFrames(SoundClick));
    EXPECT_GT(PlatSoundFrames(SoundHit), PlatSoundFrames(SoundLaunch));
}

} // namespace
