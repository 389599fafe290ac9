// The standard PNG test images, where the shared folder holding them exists:
// every valid image reads back exactly as an independent decode gives it
// (16-bit samples rounded to 8 bits, gamma ignored), every corrupt one (names
// starting with "x") is refused.
#include <gtest/gtest.h>

#include <png.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "platform/PlatformImage.h"

namespace fs = std::filesystem;

namespace {

// The folder is found relative to the test sources; when it is absent the test below is skipped
// rather than failed.
const std::string SuiteDir = VREM_TEST_SOURCE_DIR "/../../shared/pngsuite";

// What the independent libpng decode produced for one file; rgba holds width * height * 4 samples
// in R, G, B, A order, each 16 bits.
struct Reference {
    int width = 0, height = 0;
    // True when the file itself has an alpha channel or a tRNS chunk; only then is alpha compared,
    // otherwise the loader's alpha byte must be 0.
    bool transparency = false;
    std::vector<uint16_t> rgba; // 16 bits per channel
};

// Decodes `path` to 16-bit RGBA along libpng's other road (expand everything
// to 16 bits); false when libpng refuses the file.
bool DecodeReference(const std::string& path, Reference* out) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    std::vector<png_bytep> rows;
    std::vector<uint8_t> bytes;
    // libpng jumps back here on any read error after this point; both structs are released, the
    // file is closed and the file counts as refused.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        std::fclose(f);
        return false;
    }
    png_init_io(png, f);
    png_read_info(png, info);
    // Transparency is judged from the file's own colour type before the transforms below turn
    // every image into RGBA.
    const int colorType = png_get_color_type(png, info);
    out->transparency =
        (colorType & PNG_COLOR_MASK_ALPHA) != 0 || png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    // Palette, low-depth grey and tRNS are expanded to full channels with alpha, 8-bit samples are
    // widened to 16, grey is copied to RGB, an opaque 0xFFFF alpha is added where none exists,
    // samples are swapped to little-endian, and interlaced passes are merged.
    png_set_expand(png);
    png_set_expand_16(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xFFFF, PNG_FILLER_AFTER);
    png_set_swap(png);
    png_set_interlace_handling(png);
    // Updating the info makes rowbytes describe the transformed rows, so each row is width * 8
    // bytes.
    png_read_update_info(png, info);
    out->width = static_cast<int>(png_get_image_width(png, info));
    out->height = static_cast<int>(png_get_image_height(png, info));
    const size_t rowBytes = png_get_rowbytes(png, info);
    bytes.resize(rowBytes * static_cast<size_t>(out->height));
    for (int y = 0; y < out->height; y++) rows.push_back(bytes.data() + rowBytes * y);
    png_read_image(png, rows.data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(f);
    // The byte pairs are little-endian after png_set_swap, so bytes 0x34, 0x12 become the sample
    // 0x1234.
    out->rgba.resize(bytes.size() / 2);
    for (size_t i = 0; i < out->rgba.size(); i++)
        out->rgba[i] = static_cast<uint16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
    return true;
}

// The 16-bit sample rounded to the nearest 8-bit value.
uint32_t Round8(uint16_t v) {
    // Adding 32767 (half of 65535, rounded down) makes the division round to the nearest value:
    // 65535 gives 255, 257 gives (65535 + 32767) / 65535 = 1, and 0 gives 0.
    return (uint32_t{v} * 255 + 32767) / 65535;
}

TEST(PngSuite, ValidImagesReadBackExactlyAndCorruptOnesAreRefused) {
    if (!fs::is_directory(SuiteDir)) GTEST_SKIP() << SuiteDir << " is not there";
    PlatImageRegisterPng();
    std::vector<std::string> files;
    for (const auto& e : fs::directory_iterator(SuiteDir))
        if (e.path().extension() == ".png") files.push_back(e.path().string());
    // Sorting makes the order of the files, and so of any failures, the same on every run.
    std::sort(files.begin(), files.end());
    int valid = 0, corrupt = 0;
    for (const std::string& path : files) {
        SCOPED_TRACE(path);
        const bool bad = fs::path(path).filename().string()[0] == 'x';
        // Every file loads into slot 1, so a refused file must leave slot 1 empty even after an
        // earlier file loaded there.
        const bool loaded = PlatImageLoadFile(1, path);
        if (bad) {
            corrupt++;
            EXPECT_FALSE(loaded);
            EXPECT_FALSE(PlatImageExists(1));
            continue;
        }
        valid++;
        Reference ref;
        ASSERT_TRUE(DecodeReference(path, &ref));
        ASSERT_TRUE(loaded);
        ASSERT_EQ(PlatImageWidth(1), ref.width);
        ASSERT_EQ(PlatImageHeight(1), ref.height);
        EXPECT_EQ(PlatImageHasTransparency(1), ref.transparency);
        for (int y = 0; y < ref.height; y++)
            for (int x = 0; x < ref.width; x++) {
                const uint16_t* p = &ref.rgba[(static_cast<size_t>(y) * ref.width + x) * 4];
                const uint32_t alpha = ref.transparency ? Round8(p[3]) : 0;
                // Channels are packed with red in the low byte and alpha in the high byte; for
                // example, opaque 16-bit red (65535, 0, 0, 65535) without transparency gives
                // 0x000000FF.
                const uint32_t want =
                    Round8(p[0]) | Round8(p[1]) << 8 | Round8(p[2]) << 16 | alpha << 24;
                ASSERT_EQ(PlatImagePixel(1, x, y), want) << x << "," << y;
            }
    }
    // Both counts must be nonzero, so a folder that holds no files of one kind cannot pass.
    EXPECT_GT(valid, 0);
    EXPECT_GT(corrupt, 0);
    RecordProperty("valid", valid);
    RecordProperty("corrupt", corrupt);
    PlatImagesEnd();
}

} // namespace
