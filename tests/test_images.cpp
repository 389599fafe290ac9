// Numbered images: PNG in every colour type and depth, BMP, blank images, the
// read-back rules and damaged data.
#include <gtest/gtest.h>

#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

#include "ImageTestFiles.h"
#include "PngChunks.h"
#include "TestSupport.h"
#include "platform/PlatformImage.h"

namespace {

// Each test starts with the PNG loader registered and ends with every numbered image released, so
// no number carries into the next test; dir is a temporary folder for the cases that load from
// files.
class Images : public ::testing::Test {
  protected:
    void SetUp() override { PlatImageRegisterPng(); }
    void TearDown() override { PlatImagesEnd(); }
    TempDir dir;
};

// Every pixel, the size, the transparency flag and the drawing pixels of
// image `image` against the file's own content.
void ExpectImageMatches(int image, const PngCase& s) {
    ASSERT_TRUE(PlatImageExists(image));
    ASSERT_EQ(PlatImageWidth(image), s.width);
    ASSERT_EQ(PlatImageHeight(image), s.height);
    // The file's own transparency decides two things below: the value each pixel reads back, and
    // whether the drawing buffer keeps the file's alpha or is forced to 255.
    bool transparency = PngHasTransparency(s);
    EXPECT_EQ(PlatImageHasTransparency(image), transparency);
    const uint8_t* rgba = PlatImageRGBA(image);
    ASSERT_NE(rgba, nullptr);
    for (int y = 0; y < s.height; y++)
        for (int x = 0; x < s.width; x++) {
            Rgba want = PngPixel(s, x, y);
            // The read-back value is compared with what ReadBack makes of the file's pixel, while
            // the RGBA buffer is checked byte by byte below, so a fault in either path shows up on
            // its own.
            ASSERT_EQ(PlatImagePixel(image, x, y), ReadBack(transparency, want))
                << "pixel " << x << "," << y;
            // The drawing buffer is row-major with four bytes per pixel; in a 13-pixel-wide image,
            // pixel (2,1) starts at (1*13+2)*4 = 60.
            const uint8_t* p = rgba + (y * s.width + x) * 4;
            // Without transparency the image still draws opaque.
            uint8_t drawnAlpha = transparency ? want.a : 255;
            ASSERT_EQ(p[0], want.r);
            ASSERT_EQ(p[1], want.g);
            ASSERT_EQ(p[2], want.b);
            ASSERT_EQ(p[3], drawnAlpha) << "pixel " << x << "," << y;
        }
}

// Every allowed pairing of PNG colour type and bit depth appears, plus tRNS and interlaced
// variants; the two flags in each row match the _interlaced and _trns suffixes of its label, and
// the label also names the test instance.
const PngCase PngCases[] = {
    {"rgba8", PNG_COLOR_TYPE_RGB_ALPHA, 8, false, false},
    {"rgba16", PNG_COLOR_TYPE_RGB_ALPHA, 16, false, false},
    {"rgb8", PNG_COLOR_TYPE_RGB, 8, false, false},
    {"rgb16", PNG_COLOR_TYPE_RGB, 16, false, false},
    {"rgb8_trns", PNG_COLOR_TYPE_RGB, 8, false, true},
    {"rgb16_trns", PNG_COLOR_TYPE_RGB, 16, false, true},
    {"gray1", PNG_COLOR_TYPE_GRAY, 1, false, false},
    {"gray2", PNG_COLOR_TYPE_GRAY, 2, false, false},
    {"gray4", PNG_COLOR_TYPE_GRAY, 4, false, false},
    {"gray8", PNG_COLOR_TYPE_GRAY, 8, false, false},
    {"gray16", PNG_COLOR_TYPE_GRAY, 16, false, false},
    {"gray2_trns", PNG_COLOR_TYPE_GRAY, 2, false, true},
    {"gray8_trns", PNG_COLOR_TYPE_GRAY, 8, false, true},
    {"gray16_trns", PNG_COLOR_TYPE_GRAY, 16, false, true},
    {"grayalpha8", PNG_COLOR_TYPE_GRAY_ALPHA, 8, false, false},
    {"grayalpha16", PNG_COLOR_TYPE_GRAY_ALPHA, 16, false, false},
    {"palette1", PNG_COLOR_TYPE_PALETTE, 1, false, false},
    {"palette2", PNG_COLOR_TYPE_PALETTE, 2, false, false},
    {"palette4", PNG_COLOR_TYPE_PALETTE, 4, false, false},
    {"palette8", PNG_COLOR_TYPE_PALETTE, 8, false, false},
    {"palette4_trns", PNG_COLOR_TYPE_PALETTE, 4, false, true},
    {"palette8_trns", PNG_COLOR_TYPE_PALETTE, 8, false, true},
    {"rgba8_interlaced", PNG_COLOR_TYPE_RGB_ALPHA, 8, true, false},
    {"rgb16_interlaced", PNG_COLOR_TYPE_RGB, 16, true, false},
    {"gray1_interlaced", PNG_COLOR_TYPE_GRAY, 1, true, false},
    {"grayalpha16_interlaced", PNG_COLOR_TYPE_GRAY_ALPHA, 16, true, false},
    {"palette4_trns_interlaced", PNG_COLOR_TYPE_PALETTE, 4, true, true},
};

// Inherits Images, so every format gets the same loader registration, cleanup and temporary
// folder.
class PngFormats : public Images, public ::testing::WithParamInterface<PngCase> {};

// The same bytes go to number 3 from memory and to number 4 through a file, and both must match
// the file's content, so the two load paths are held to one result.
TEST_P(PngFormats, FileAndMemoryGiveTheFilesPixels) {
    const PngCase& s = GetParam();
    std::string png = MakePng(s);
    ASSERT_TRUE(PlatImageLoadMemory(3, png.data(), static_cast<int64_t>(png.size())));
    ExpectImageMatches(3, s);
    std::string path = dir.path + "/" + s.label + ".png";
    WriteFile(path, png);
    ASSERT_TRUE(PlatImageLoadFile(4, path));
    ExpectImageMatches(4, s);
}

// Names each instance by its label, so gtest needs every label to be unique and made only of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(AllTypes, PngFormats, ::testing::ValuesIn(PngCases),
                         [](const auto& param) { return std::string(param.param.label); });

// A small fixed picture for the BMP cases: colours, black, white, and alpha
// values including transparent-with-colour.
Rgba BmpPixel(int x, int y) {
    // Channels come straight from the coordinates, wrapping through uint8_t: pixel (1,2) has r 40,
    // g 120, b 255 because 1+2 is odd, and alpha (3+2)*20 = 100.
    return {static_cast<uint8_t>(x * 40), static_cast<uint8_t>(y * 60),
            static_cast<uint8_t>((x + y) % 2 ? 255 : 0), static_cast<uint8_t>((x * 3 + y) * 20)};
}

TEST_F(Images, BmpLoadsWithAlphaOnlyWhenItHasAnAlphaChannel) {
    struct Case {
        int bits;
        bool transparency;
    } cases[] = {{8, false}, {24, false}, {32, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bits);
        const int w = 5, h = 3; // 5 pixels of 3 bytes: rows need padding
        std::string bmp = MakeBmp(w, h, c.bits, BmpPixel);
        ASSERT_TRUE(PlatImageLoadMemory(5, bmp.data(), static_cast<int64_t>(bmp.size())));
        ASSERT_EQ(PlatImageWidth(5), w);
        ASSERT_EQ(PlatImageHeight(5), h);
        EXPECT_EQ(PlatImageHasTransparency(5), c.transparency);
        const uint8_t* rgba = PlatImageRGBA(5);
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++) {
                Rgba p = BmpPixel(x, y);
                EXPECT_EQ(PlatImagePixel(5, x, y), ReadBack(c.transparency, p)) << x << "," << y;
                // The alpha byte of the drawing buffer keeps the file's alpha only with
                // transparency and is 255 otherwise.
                EXPECT_EQ(rgba[(y * w + x) * 4 + 3], c.transparency ? p.a : 255);
            }
    }
}

// A BMP written under a .png name and a PNG under a .bmp name both load, so the format is taken
// from the bytes, not the extension.
TEST_F(Images, ContentDecidesTheFormatNotTheName) {
    std::string bmp = MakeBmp(2, 2, 24, BmpPixel);
    WriteFile(dir.path + "/picture.png", bmp);
    ASSERT_TRUE(PlatImageLoadFile(1, dir.path + "/picture.png"));
    EXPECT_EQ(PlatImagePixel(1, 1, 1), ReadBack(false, BmpPixel(1, 1)));

    // The last two fields give the size, here 3 x 2, which the width check below relies on.
    std::string png = MakePng({"rgba8", PNG_COLOR_TYPE_RGB_ALPHA, 8, false, false, 3, 2});
    WriteFile(dir.path + "/picture.bmp", png);
    ASSERT_TRUE(PlatImageLoadFile(2, dir.path + "/picture.bmp"));
    EXPECT_EQ(PlatImageWidth(2), 3);
}

TEST_F(Images, ReadBackAlphaRules) {
    // Alpha channel: transparent with colour and opaque black are both non-zero.
    PngCase rgba{"rgba8", PNG_COLOR_TYPE_RGB_ALPHA, 8, false, false, 13, 7};
    std::string png = MakePng(rgba);
    ASSERT_TRUE(PlatImageLoadMemory(1, png.data(), static_cast<int64_t>(png.size())));
    bool sawTransparentColour = false, sawOpaque = false;
    for (int y = 0; y < 7; y++)
        for (int x = 0; x < 13; x++) {
            Rgba p = PngPixel(rgba, x, y);
            uint32_t v = PlatImagePixel(1, x, y);
            // A pixel with alpha 0 but some colour must not read back as 0: its colour stays in
            // the low 24 bits while the top byte, which carries alpha, is 0.
            if (p.a == 0 && (p.r | p.g | p.b) != 0) {
                sawTransparentColour = true;
                EXPECT_NE(v, 0u);
                EXPECT_EQ(v >> 24, 0u);
            }
            if (p.a == 255) {
                sawOpaque = true;
                // Fully opaque pixels carry 255 in the top byte of the read-back value.
                EXPECT_EQ(v >> 24, 255u);
            }
        }
    // Fails if the 13 x 7 pattern stops holding either kind of pixel, which would leave the checks
    // above with nothing to test.
    EXPECT_TRUE(sawTransparentColour && sawOpaque) << "pattern lacks the cases";

    // No transparency: black reads as 0, white without alpha.
    auto blackWhite = [](int x, int) {
        return x == 0 ? Rgba{0, 0, 0, 255} : Rgba{255, 255, 255, 255};
    };
    std::string bmp = MakeBmp(2, 1, 24, blackWhite);
    ASSERT_TRUE(PlatImageLoadMemory(2, bmp.data(), static_cast<int64_t>(bmp.size())));
    // Without transparency the top byte is 0 for every pixel, so opaque black reads 0, the same as
    // an empty number.
    EXPECT_EQ(PlatImagePixel(2, 0, 0), 0u);
    EXPECT_EQ(PlatImagePixel(2, 1, 0), 0x00FFFFFFu);
}

TEST_F(Images, PixelsOutsideTheImageAndEmptyNumbersReadZero) {
    std::string bmp = MakeBmp(3, 2, 24, [](int, int) { return Rgba{9, 9, 9, 255}; });
    ASSERT_TRUE(PlatImageLoadMemory(1, bmp.data(), static_cast<int64_t>(bmp.size())));
    // All three channels are 9, so this checks how a pixel is packed without depending on channel
    // order.
    ASSERT_EQ(PlatImagePixel(1, 2, 1), 0x090909u);
    // Each pair is one step past an edge of the 3 x 2 image; the last pairs the smallest and
    // largest int.
    for (auto [x, y] : {std::pair{-1, 0}, {0, -1}, {3, 0}, {0, 2}, {INT32_MIN, INT32_MAX}})
        EXPECT_EQ(PlatImagePixel(1, x, y), 0u) << x << "," << y;
    // Number 7 is never filled in this test, so every accessor gives its empty answer.
    EXPECT_EQ(PlatImagePixel(7, 0, 0), 0u);
    EXPECT_FALSE(PlatImageExists(7));
    EXPECT_EQ(PlatImageWidth(7), 0);
    EXPECT_EQ(PlatImageRGBA(7), nullptr);
    EXPECT_FALSE(PlatImageHasTransparency(7));
}

TEST_F(Images, CreateMakesOpaqueBlank) {
    ASSERT_TRUE(PlatImageCreate(9, 1, 1, 32));
    EXPECT_EQ(PlatImageWidth(9), 1);
    EXPECT_EQ(PlatImageHeight(9), 1);
    // A 32-bit blank is black with full alpha: it reads back as 0xFF000000 and draws as bytes 0,
    // 0, 0, 255.
    EXPECT_EQ(PlatImagePixel(9, 0, 0), 0xFF000000u);
    const uint8_t* p = PlatImageRGBA(9);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ((std::vector<uint8_t>(p, p + 4)), (std::vector<uint8_t>{0, 0, 0, 255}));

    // Without an alpha channel it reads back 0 but still draws opaque.
    ASSERT_TRUE(PlatImageCreate(8, 4, 2, 24));
    EXPECT_EQ(PlatImagePixel(8, 3, 1), 0u);
    // Index (1*4+3)*4+3 = 31 is the alpha byte of pixel (3,1) in this 4-wide image.
    EXPECT_EQ(PlatImageRGBA(8)[(1 * 4 + 3) * 4 + 3], 255);
}

TEST_F(Images, BadNumbersAndSizesAreRefused) {
    std::string bmp = MakeBmp(1, 1, 24, BmpPixel);
    // Valid numbers run from 1 to PlatImageMaxNumber; the values just outside both ends and the
    // largest int are refused by create and load alike.
    for (int n : {0, -1, PlatImageMaxNumber + 1, INT32_MAX}) {
        EXPECT_FALSE(PlatImageCreate(n, 1, 1, 32)) << n;
        EXPECT_FALSE(PlatImageLoadMemory(n, bmp.data(), static_cast<int64_t>(bmp.size()))) << n;
        EXPECT_FALSE(PlatImageExists(n));
    }
    EXPECT_TRUE(PlatImageCreate(PlatImageMaxNumber, 1, 1, 32));
    // Zero and negative sizes, 2^40 pixels and a width of INT32_MAX are each refused.
    for (auto [w, h] : {std::pair{0, 1}, {1, 0}, {-5, 3}, {1 << 20, 1 << 20}, {INT32_MAX, 1}}) {
        // Filling number 2 first shows that a refused create also empties a number that held an
        // image.
        ASSERT_TRUE(PlatImageCreate(2, 1, 1, 32));
        EXPECT_FALSE(PlatImageCreate(2, w, h, 32)) << w << "x" << h;
        EXPECT_FALSE(PlatImageExists(2)) << "a refused create leaves the number empty";
    }
}

// Loads `bytes` into number 6, which held an image before, and expects the
// load to fail and leave the number empty.
void ExpectRefused(const std::string& bytes, const std::string& what) {
    // Number 6 is filled first, so the check below proves the failed load cleared the old image
    // rather than leaving it.
    ASSERT_TRUE(PlatImageCreate(6, 2, 2, 32));
    EXPECT_FALSE(PlatImageLoadMemory(6, bytes.data(), static_cast<int64_t>(bytes.size()))) << what;
    EXPECT_FALSE(PlatImageExists(6)) << what;
}

TEST_F(Images, EveryTruncationOfAPngFails) {
    std::string png = MakePng({"rgba8_interlaced", PNG_COLOR_TYPE_RGB_ALPHA, 8, true, false});
    // Every prefix from zero bytes up to one byte short must fail, for the interlaced PNG and for
    // the 24-bit BMP alike.
    for (size_t n = 0; n < png.size(); n++)
        ExpectRefused(png.substr(0, n), "cut at " + std::to_string(n));
    std::string bmp = MakeBmp(5, 3, 24, BmpPixel);
    for (size_t n = 0; n < bmp.size(); n++)
        ExpectRefused(bmp.substr(0, n), "bmp cut at " + std::to_string(n));
}

// Offset of the first chunk of the given type in a PNG.
size_t FindChunk(const std::string& png, const char* type) {
    size_t at = png.find(type);
    // A chunk starts four bytes before its type name, at its length field; a type that is not
    // found stays npos.
    return at == std::string::npos ? at : at - 4;
}

TEST_F(Images, DamagedPngFailsSilently) {
    std::string png = MakePng({"rgb8", PNG_COLOR_TYPE_RGB, 8, false, false});
    size_t ihdr = FindChunk(png, "IHDR"), idat = FindChunk(png, "IDAT");
    ASSERT_NE(idat, std::string::npos);

    // Any changed byte inside the header or the pixel data.
    std::vector<size_t> positions;
    // The 13 IHDR data bytes start 8 bytes into the chunk, after the length and type.
    for (size_t i = 0; i < 13; i++) positions.push_back(ihdr + 8 + i);
    size_t idatLength =
        static_cast<uint8_t>(png[idat + 2]) << 8 | static_cast<uint8_t>(png[idat + 3]);
    for (size_t i = 0; i < idatLength; i++) positions.push_back(idat + 8 + i);
    for (size_t at : positions) {
        std::string bad = png;
        // XOR with 0x5A always changes the byte; the CRC is left stale, so the load may be
        // rejected either by the CRC check or by the contents.
        bad[at] = static_cast<char>(bad[at] ^ 0x5A);
        ExpectRefused(bad, "changed byte " + std::to_string(at));
    }

    // Valid CRCs around impossible contents.
    struct Patch {
        const char* what;
        uint32_t width, height;
        uint8_t depth, colorType;
    } patches[] = {
        {"huge size", 30000, 30000, 8, 2}, {"beyond the format", 0x7FFFFFFF, 1, 8, 2},
        {"zero width", 0, 7, 8, 2},        {"bad depth", 13, 7, 3, 2},
        {"bad colour type", 13, 7, 8, 5},  {"more rows than data", 13, 7000, 8, 2},
    };
    // Each patch writes impossible values with a repaired CRC; for more rows than data, 13 RGB
    // pixels take 1+39 = 40 bytes a row, so 7000 rows need 280000 bytes while the data holds 280.
    for (const Patch& p : patches) {
        std::string bad = png;
        // Width sits at offset 8, height at 12, depth at 16 and colour type at 17 from the chunk
        // start.
        PutBe(bad, ihdr + 8, p.width);
        PutBe(bad, ihdr + 12, p.height);
        bad[ihdr + 16] = static_cast<char>(p.depth);
        bad[ihdr + 17] = static_cast<char>(p.colorType);
        FixCrc(bad, ihdr);
        ExpectRefused(bad, p.what);
    }
}

// A grey PNG of `side` x `side` whose image data is `raw` deflated in one
// IDAT; its rows take side x (side + 1) bytes of it.
std::string GreyPngOf(uint32_t side, const std::string& raw) {
    // The header is built from side alone, so raw may hold more or fewer rows than the header
    // promises; the cases below use exactly that mismatch.
    return PngSignature() + PngHeaderChunk(side, side, 0) + Chunk("IDAT", Deflated(raw)) +
           Chunk("IEND", "");
}

// Large images have their data checked while their rows decode: the same
// files pass and fail as small ones, whichever of the two fails first.
TEST_F(Images, LargePngsPassAndFailAsSmallOnes) {
    const uint32_t side = 1024;
    auto value = [](uint32_t x, uint32_t y) { return (x * 7 + y * 3) & 0xFF; };
    std::string rows((side + 1) * side, '\0'); // each row: no filter, then its pixels
    for (uint32_t y = 0; y < side; y++)
        for (uint32_t x = 0; x < side; x++)
            rows[(side + 1) * y + 1 + x] = static_cast<char>(value(x, y));
    const std::string exact = GreyPngOf(side, rows);
    std::string damaged = exact;
    // Flips a byte halfway through the file without repairing any CRC.
    damaged[exact.size() / 2] = static_cast<char>(damaged[exact.size() / 2] ^ 0x5A);
    std::string badFilter = rows;
    // PNG filter types stop at 4, so 9 is unknown; the last row begins at (side+1)*(side-1).
    badFilter[(side + 1) * (side - 1)] = 9; // the last row's filter
    struct Case {
        const char* what;
        std::string bytes;
        bool loads;
    } const cases[] = {
        {"exactly the rows", exact, true},
        {"a row more than the header allows", GreyPngOf(side, rows + rows.substr(0, side + 1)),
         false},
        {"one byte more", GreyPngOf(side, rows + std::string(1, '\0')), false},
        {"a damaged byte in the data", damaged, false},
        {"an unknown filter in the last row", GreyPngOf(side, badFilter), false},
        {"cut inside the data", exact.substr(0, exact.size() / 2), false},
        {"a row short", GreyPngOf(side, rows.substr(0, rows.size() - side - 1)), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Number 6 is refilled before each case, so a failing load must visibly empty it.
        ASSERT_TRUE(PlatImageCreate(6, 2, 2, 32));
        EXPECT_EQ(PlatImageLoadMemory(6, c.bytes.data(), static_cast<int64_t>(c.bytes.size())),
                  c.loads);
        EXPECT_EQ(PlatImageExists(6), c.loads);
    }
    ASSERT_TRUE(PlatImageLoadMemory(6, exact.data(), static_cast<int64_t>(exact.size())));
    EXPECT_EQ(PlatImageWidth(6), int(side));
    for (uint32_t y : {0u, 517u, side - 1})
        for (uint32_t x : {0u, 300u, side - 1})
            EXPECT_EQ(PlatImagePixel(6, int(x), int(y)), value(x, y) * 0x010101u) << x << "," << y;
}

TEST_F(Images, UnknownAndMissingDataFails) {
    ExpectRefused(std::string(64, '\0'), "zeros");
    ExpectRefused("GIF89a" + std::string(40, 'x'), "other format");
    ExpectRefused("BM" + std::string(100, '\xff'), "bmp header of garbage");
    ExpectRefused(std::string("\x89PNG\r\n\x1a\n", 8), "signature only");
    ASSERT_TRUE(PlatImageCreate(6, 1, 1, 32));
    // A null pointer with a positive length, zero and negative lengths, a missing file and a
    // directory must all fail, and number 6 must not survive them.
    EXPECT_FALSE(PlatImageLoadMemory(6, nullptr, 10));
    EXPECT_FALSE(PlatImageLoadMemory(6, "BM", 0));
    EXPECT_FALSE(PlatImageLoadMemory(6, "BM", -1));
    EXPECT_FALSE(PlatImageLoadFile(6, dir.path + "/missing.png"));
    EXPECT_FALSE(PlatImageLoadFile(6, dir.path));
    EXPECT_FALSE(PlatImageExists(6));
}

TEST_F(Images, LoadingAgainReplacesTheImage) {
    std::string small = MakeBmp(1, 1, 24, BmpPixel);
    std::string wide = MakePng({"rgb8", PNG_COLOR_TYPE_RGB, 8, false, false, 20, 3});
    ASSERT_TRUE(PlatImageLoadMemory(1, small.data(), static_cast<int64_t>(small.size())));
    ASSERT_TRUE(PlatImageLoadMemory(1, wide.data(), static_cast<int64_t>(wide.size())));
    EXPECT_EQ(PlatImageWidth(1), 20);
    EXPECT_FALSE(PlatImageHasTransparency(1));
    PlatImagesEnd();
    EXPECT_FALSE(PlatImageExists(1));
}

} // namespace
