// The generated data sets: every asset present under its logical name with
// the documented source, consistent packs, sheets the animation can cut,
// sounds and a seamless music loop, and the same bytes on every run of the
// generator. The level itself is checked in test_datagen_level.cpp.
#include <gtest/gtest.h>

#include <vorbis/vorbisfile.h>
#include <zip.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>

#include "DataSetTestSupport.h"
#include "IndexedFile.h"
#include "TestSupport.h"

namespace fs = std::filesystem;
using namespace datagen_test;

namespace {

// Where each asset is expected to come from after the two roots are laid over
// each other.
enum class From { BaseLoose, KlLoose, BasePack, KlPack };

// One asset's logical name and where it should come from.
struct Expected {
    const char* name;
    From from;
};

// Listed in the index's form of names: lower case with backslashes.
const Expected Assets[] = {
    {"maps\\testlevel\\collision.png", From::BaseLoose},
    {"maps\\testlevel\\color.png", From::KlLoose}, // later root's loose file wins
    {"textures\\player\\collision.png", From::BaseLoose},
    {"textures\\player\\stand.png", From::BaseLoose}, // loose beats kl's pack entry
    {"textures\\player\\walk.png", From::BaseLoose},
    {"textures\\player\\jump.png", From::BaseLoose},
    {"textures\\player\\run.png", From::BaseLoose},
    {"textures\\orb.png", From::KlPack}, // later pack wins
    {"sounds\\click.wav", From::BasePack},
    {"sounds\\launch.wav", From::BasePack},
    {"sounds\\hit.wav", From::KlPack},
    {"sounds\\music\\turmoil_short.ogg", From::BaseLoose},
};

TEST_F(DataSet, EveryAssetIsIndexedFromItsDocumentedSource) {
    for (const Expected& e : Assets) {
        SCOPED_TRACE(e.name);
        auto found = AssetIndex.find(e.name);
        ASSERT_NE(found, AssetIndex.end());
        const AssetEntry& entry = found->second;
        // Both names are brought to forward slashes so that a source on any platform can be
        // compared.
        std::string relative = e.name;
        std::replace(relative.begin(), relative.end(), '\\', '/');
        std::string source = entry.source;
        std::replace(source.begin(), source.end(), '\\', '/');
        switch (e.from) {
        case From::BaseLoose:
        case From::KlLoose: {
            // A pack of 0 marks a loose file.
            EXPECT_EQ(entry.pack, 0);
            std::string root = e.from == From::BaseLoose ? "/base/" : "/kl/";
            ASSERT_GE(source.size(), root.size() + relative.size());
            EXPECT_EQ(source.substr(source.size() - root.size() - relative.size()),
                      root + relative);
            break;
        }
        case From::BasePack:
        case From::KlPack: {
            EXPECT_NE(entry.pack, 0);
            std::string pack =
                e.from == From::BasePack ? DataDir + "/base/base.zip" : DataDir + "/kl/kl.zip";
            // The expected bytes are read straight from the pack file by the test helper, apart
            // from the index.
            std::string expected = ZipEntry(pack, relative);
            ASSERT_FALSE(expected.empty());
            EXPECT_EQ(Asset(e.name), expected);
            break;
        }
        }
        // Whatever its source, every asset must read back non-empty.
        EXPECT_GT(Asset(e.name).size(), 0u);
    }
}

TEST_F(DataSet, OverriddenAssetsReallyDiffer) {
    // An override that repeats the bytes it replaces would show nothing.
    EXPECT_NE(ReadFileBytes(DataDir + "/base/maps/testlevel/color.png"),
              ReadFileBytes(DataDir + "/kl/maps/testlevel/color.png"));
    EXPECT_NE(ZipEntry(DataDir + "/base/base.zip", "textures/orb.png"),
              ZipEntry(DataDir + "/kl/kl.zip", "textures/orb.png"));
    EXPECT_NE(ZipEntry(DataDir + "/base/base.zip", "sounds/hit.wav"),
              ZipEntry(DataDir + "/kl/kl.zip", "sounds/hit.wav"));
    EXPECT_NE(ReadFileBytes(DataDir + "/base/textures/player/stand.png"),
              ZipEntry(DataDir + "/kl/kl.zip", "textures/player/stand.png"));
}

TEST_F(DataSet, PacksAreConsistentZipArchives) {
    for (const char* pack : {"/base/base.zip", "/kl/kl.zip"}) {
        SCOPED_TRACE(pack);
        int error = 0;
        // ZIP_CHECKCONS makes libzip check the archive's consistency as it opens it.
        zip_t* zip = zip_open((DataDir + pack).c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
        ASSERT_NE(zip, nullptr) << "libzip error " << error;
        zip_int64_t count = zip_get_num_entries(zip, 0);
        EXPECT_GT(count, 0);
        for (zip_int64_t i = 0; i < count; ++i) {
            zip_stat_t st;
            ASSERT_EQ(zip_stat_index(zip, static_cast<zip_uint64_t>(i), 0, &st), 0);
            // Each entry is read back by name, and its length is compared with the size the
            // directory records.
            std::string bytes = ZipEntry(DataDir + pack, st.name);
            EXPECT_EQ(bytes.size(), st.size) << st.name; // CRC checked on the way
        }
        zip_close(zip);
    }
}

// Animation sheets: one row of square 32-pixel frames.
TEST_F(DataSet, SheetsAreRowsOfSquareFramesWithTheFeetOnTheMask) {
    Rgba mask = DecodePng(Asset("textures\\player\\collision.png"));
    ASSERT_GT(mask.height, 0);
    // Frame row of the mask's bottom row: frames are drawn centred on the
    // player's position like the mask.
    int feetRow = 16 + (mask.height - 1) - (mask.height - 1) / 2;
    const struct {
        const char* name;
        int minFrames;
        bool grounded;
    } sheets[] = {{"textures\\player\\stand.png", 1, true},
                  {"textures\\player\\walk.png", 6, true},
                  {"textures\\player\\jump.png", 1, false},
                  {"textures\\player\\run.png", 6, true}};
    for (const auto& s : sheets) {
        SCOPED_TRACE(s.name);
        Rgba sheet = DecodePng(Asset(s.name));
        ASSERT_EQ(sheet.height, 32);
        ASSERT_EQ(sheet.width % 32, 0);
        int frames = sheet.width / 32;
        EXPECT_GE(frames, s.minFrames);
        for (int f = 0; f < frames; ++f) {
            // Rows are scanned top down, so lowest ends on the bottom-most drawn row.
            int lowest = -1, filled = 0;
            bool translucent = false;
            for (int y = 0; y < 32; ++y)
                for (int x = 0; x < 32; ++x) {
                    uint32_t p = sheet.At(f * 32 + x, y);
                    // Only a pixel of all zeroes counts as empty.
                    if (p == 0) continue;
                    ++filled;
                    lowest = y;
                    // Alpha is the top byte; any drawn pixel must be fully opaque.
                    translucent = translucent || (p >> 24) != 0xffu;
                }
            EXPECT_GT(filled, 100) << "frame " << f;
            // Fewer than half of the 1024 pixels of a frame may be drawn.
            EXPECT_LT(filled, 32 * 32 / 2) << "frame " << f << " has no transparent room";
            EXPECT_FALSE(translucent) << "frame " << f;
            if (s.grounded) {
                EXPECT_EQ(lowest, feetRow) << "frame " << f << " floats or sinks";
            }
        }
    }
}

TEST_F(DataSet, OrbIsSquareWithASoftGlow) {
    Rgba orb = DecodePng(Asset("textures\\orb.png"));
    ASSERT_GT(orb.height, 0);
    EXPECT_EQ(orb.width, orb.height); // its mask is height × height
    EXPECT_LE(orb.height, 16);
    bool soft = false, opaque = false;
    for (uint32_t p : orb.pixels) {
        // A soft glow needs some alpha strictly between 0 and 255, as well as a fully opaque core.
        soft = soft || ((p >> 24) > 0 && (p >> 24) < 0xff);
        opaque = opaque || (p >> 24) == 0xff;
    }
    EXPECT_TRUE(soft);
    EXPECT_TRUE(opaque);
    // A clear corner shows that the glow fades out before the edge.
    EXPECT_EQ(orb.At(0, 0), 0u);
}

// Returns the little-endian value of `n` bytes at `at`.
uint32_t LE(const std::string& b, size_t at, int n) {
    uint32_t v = 0;
    // The highest byte goes in first; for example, the bytes 0x10, 0x27 give 0x2710.
    for (int i = n - 1; i >= 0; --i) v = v << 8 | static_cast<uint8_t>(b[at + i]);
    return v;
}

TEST_F(DataSet, EffectsAreShortPcmWaves) {
    for (const char* name : {"sounds\\click.wav", "sounds\\launch.wav", "sounds\\hit.wav"}) {
        SCOPED_TRACE(name);
        std::string wav = Asset(name);
        // The offsets below assume the 44-byte header with fmt directly followed by data.
        ASSERT_GE(wav.size(), 44u);
        EXPECT_EQ(wav.substr(0, 4), "RIFF");
        EXPECT_EQ(wav.substr(8, 8), "WAVEfmt ");
        EXPECT_EQ(LE(wav, 20, 2), 1u); // PCM
        uint32_t channels = LE(wav, 22, 2), rate = LE(wav, 24, 4), bits = LE(wav, 34, 2);
        EXPECT_EQ(wav.substr(36, 4), "data");
        uint32_t bytes = LE(wav, 40, 4);
        // The file must end right after the declared data, with no chunks after it.
        ASSERT_EQ(wav.size(), 44u + bytes);
        // Bytes per second are channels × rate × bits / 8; for example, 8820 bytes of 16-bit mono
        // at 44100 give 0.1 s.
        double seconds = static_cast<double>(bytes) / (channels * rate * bits / 8);
        EXPECT_GT(seconds, 0.05);
        EXPECT_LT(seconds, 1.0);
        // Silent ends: no click when it starts or stops.
        EXPECT_EQ(static_cast<int16_t>(LE(wav, 44, 2)), 0);
        EXPECT_EQ(static_cast<int16_t>(LE(wav, wav.size() - 2, 2)), 0);
    }
}

TEST_F(DataSet, MusicIsAVorbisLoopOfTwentySecondsWithoutASeam) {
    auto found = AssetIndex.find("sounds\\music\\turmoil_short.ogg");
    ASSERT_NE(found, AssetIndex.end());
    std::string path = found->second.source;
    std::replace(path.begin(), path.end(), '\\', '/');
    OggVorbis_File vf;
    ASSERT_EQ(ov_fopen(path.c_str(), &vf), 0);
    // The length of the whole stream, all links together, is at least 20 seconds.
    EXPECT_GE(ov_time_total(&vf, -1), 20.0);
    int channels = ov_info(&vf, -1)->channels;
    std::vector<float> first(static_cast<size_t>(channels)), last(first.size());
    double stepSum = 0;
    long steps = 0;
    bool haveFirst = false;
    std::vector<float> previous(first.size());
    for (;;) {
        float** pcm = nullptr;
        int section = 0;
        // n counts frames per channel; 0 or less ends the decode.
        long n = ov_read_float(&vf, &pcm, 4096, &section);
        if (n <= 0) break;
        for (long i = 0; i < n; ++i) {
            for (int c = 0; c < channels; ++c) {
                float v = pcm[c][i];
                if (!haveFirst)
                    first[c] = v;
                else {
                    stepSum += std::fabs(v - previous[c]);
                    ++steps;
                }
                previous[c] = v;
            }
            // Set only after a whole frame, so every channel of the first frame goes into first.
            haveFirst = true;
        }
    }
    ov_clear(&vf);
    last = previous;
    ASSERT_GT(steps, 0);
    double meanStep = stepSum / steps;
    for (int c = 0; c < channels; ++c)
        EXPECT_LT(std::fabs(first[c] - last[c]), std::max(6 * meanStep, 0.02))
            << "a click where the loop wraps, channel " << c;
}

// Returns every file under `root` by relative path, with its bytes.
std::map<std::string, std::string> Tree(const std::string& root) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(root))
        if (entry.is_regular_file())
            files[fs::relative(entry.path(), root).generic_string()] =
                ReadFileBytes(entry.path().string());
    return files;
}

TEST(DataGenerator, WritesTheSameBytesOnEveryRun) {
    TempDir a, b;
    for (const TempDir* dir : {&a, &b}) {
        // The generator writes into each of the two fresh folders from inside it.
        RunResult run = RunProgram({VREM_DATAGEN, dir->path}, dir->path);
        ASSERT_EQ(run.exitCode, 0) << run.err;
    }
    auto first = Tree(a.path), second = Tree(b.path);
    EXPECT_FALSE(first.empty());
    // Two runs must produce the same set of files with the same bytes.
    EXPECT_EQ(first, second);
    // The build tree's data is what the current generator writes.
    std::map<std::string, std::string> built;
    for (const char* root : {"base", "kl"})
        for (auto& [name, bytes] : Tree(DataDir + "/" + root))
            built[std::string(root) + "/" + name] = bytes;
    // Build-tree files are keyed by their root plus their path, so equality also means the
    // generator writes only base and kl.
    EXPECT_EQ(first, built);
}

TEST(DataGenerator, RefusesAMissingOutputFolderArgument) {
    // Run with no output folder, it must fail and name its usage on the error stream.
    RunResult run = RunProgram({VREM_DATAGEN}, VREM_BUILD_DIR);
    EXPECT_NE(run.exitCode, 0);
    EXPECT_NE(run.err.find("usage"), std::string::npos);
}

} // namespace
