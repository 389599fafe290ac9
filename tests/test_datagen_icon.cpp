// The program icon the data generator draws (build's icons/): a PNG at every
// size the desktops use, and one .ico whose directory matches its images,
// whose images are those PNGs pixel for pixel, and whose masks match their
// transparency; at every size the lit orb with its dark rim.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "DataSetTestSupport.h"
#include "TestSupport.h"
#include "WinResources.h"

namespace {

using datagen_test::DecodePng;
using datagen_test::Rgba;

const int Sizes[] = {16, 20, 24, 32, 40, 48, 64, 128, 256};
const std::string IconDir = std::string(VREM_BUILD_DIR) + "/icons";

std::string PngPath(const std::string& dir, int size) {
    return dir + "/vrem-" + std::to_string(size) + ".png";
}

// The colour layer of a 32-bit icon bitmap as 0xAABBGGRR from the top, and
// whether each pixel's mask bit is set.
Rgba BitmapPixels(const std::string& b, int size, std::vector<bool>* masked) {
    Rgba out;
    out.width = out.height = size;
    out.pixels.resize(static_cast<size_t>(size) * size);
    masked->assign(out.pixels.size(), false);
    const size_t colours = 40, mask = colours + static_cast<size_t>(size) * size * 4;
    const size_t maskRow = (size + 31) / 32 * 4;
    auto byte = [&](size_t at) { return static_cast<uint32_t>(static_cast<uint8_t>(b[at])); };
    for (int y = 0; y < size; y++) {
        const int row = size - 1 - y; // stored bottom-up
        for (int x = 0; x < size; x++) {
            const size_t p = colours + (static_cast<size_t>(row) * size + x) * 4;
            out.pixels[static_cast<size_t>(y) * size + x] =
                byte(p + 2) | byte(p + 1) << 8 | byte(p) << 16 | byte(p + 3) << 24;
            (*masked)[static_cast<size_t>(y) * size + x] =
                (byte(mask + row * maskRow + x / 8) & (0x80u >> (x % 8))) != 0;
        }
    }
    return out;
}

TEST(ProgramIcon, APngAtEverySize) {
    for (int size : Sizes) {
        const Rgba png = DecodePng(ReadFileBytes(PngPath(IconDir, size)));
        EXPECT_EQ(png.width, size) << PngPath(IconDir, size);
        EXPECT_EQ(png.height, size) << PngPath(IconDir, size);
    }
}

TEST(ProgramIcon, TheIcoHoldsEverySizeAsItsPng) {
    const std::string ico = ReadFileBytes(IconDir + "/vrem.ico");
    std::string error;
    const auto entries = ReadIcoDirectory(ico, &error);
    ASSERT_TRUE(entries) << error;
    std::set<int> sizes;
    for (const IconEntry& e : *entries) sizes.insert(e.width);
    EXPECT_EQ(sizes, std::set<int>(std::begin(Sizes), std::end(Sizes)));
    EXPECT_EQ(entries->size(), std::size(Sizes)) << "a size twice";

    // The images follow the directory one after another, up to the end.
    std::vector<IconEntry> byOffset = *entries;
    std::sort(byOffset.begin(), byOffset.end(),
              [](const IconEntry& a, const IconEntry& b) { return a.offset < b.offset; });
    size_t next = 6 + 16 * entries->size();
    for (const IconEntry& e : byOffset) {
        EXPECT_EQ(e.offset, next) << e.width << " px";
        next = e.offset + e.bytes;
    }
    EXPECT_EQ(next, ico.size());

    for (const IconEntry& e : *entries) {
        SCOPED_TRACE(std::to_string(e.width) + " px");
        EXPECT_EQ(e.height, e.width);
        EXPECT_EQ(e.bitCount, 32);
        EXPECT_EQ(e.planes, 1);
        const std::string bytes = ico.substr(e.offset, e.bytes);
        const auto image = ReadIconImage(bytes, &error);
        ASSERT_TRUE(image) << error;
        EXPECT_EQ(image->width, e.width);
        EXPECT_EQ(image->height, e.height);
        const Rgba png = DecodePng(ReadFileBytes(PngPath(IconDir, e.width)));
        ASSERT_EQ(png.width, e.width);
        // Windows takes the largest as PNG; bitmaps below it for older ones.
        EXPECT_EQ(image->png, e.width == 256);
        if (image->png) {
            EXPECT_EQ(DecodePng(bytes).pixels, png.pixels);
            continue;
        }
        EXPECT_EQ(image->bitCount, 32);
        std::vector<bool> masked;
        const Rgba bitmap = BitmapPixels(bytes, e.width, &masked);
        EXPECT_EQ(bitmap.pixels, png.pixels);
        size_t wrongMask = 0;
        for (size_t i = 0; i < masked.size(); i++)
            wrongMask += masked[i] != ((png.pixels[i] >> 24) == 0);
        EXPECT_EQ(wrongMask, 0u) << "mask bits that disagree with the transparency";
    }
}

int Brightness(uint32_t p) {
    return static_cast<int>((p & 0xff) + (p >> 8 & 0xff) + (p >> 16 & 0xff));
}

TEST(ProgramIcon, EverySizeIsTheLitOrbWithADarkRim) {
    for (int size : Sizes) {
        SCOPED_TRACE(std::to_string(size) + " px");
        const Rgba icon = DecodePng(ReadFileBytes(PngPath(IconDir, size)));
        ASSERT_EQ(icon.width, size);
        const double radius = size * 14.5 / 32, c = size / 2.0;
        auto at = [&](double dx, double dy) {
            return icon.At(static_cast<int>(c + dx * radius), static_cast<int>(c + dy * radius));
        };
        EXPECT_EQ(icon.At(0, 0) >> 24, 0u) << "the corners are clear";
        EXPECT_EQ(icon.At(size - 1, size - 1) >> 24, 0u);
        for (double d : {0.0, 0.5, -0.5})
            EXPECT_EQ(at(d, d) >> 24, 255u) << "the orb is opaque inside";
        // Lit from the upper left: brighter there than at the lower right.
        EXPECT_GT(Brightness(at(-0.35, -0.45)), Brightness(at(0.45, 0.45)) + 60);
        // The rim, on the right edge at mid height, is darker than the body
        // just inside it; which pixels it covers depends on the size, and the
        // outermost may be partly clear.
        const int y = size / 2, inner = static_cast<int>(c + 0.7 * radius);
        int rim = 1000;
        for (int x = inner; x < size; x++)
            if ((icon.At(x, y) >> 24) >= 128) rim = std::min(rim, Brightness(icon.At(x, y)));
        EXPECT_LT(rim * 10, Brightness(icon.At(inner, y)) * 6) << "no dark rim";
    }
}

TEST(ProgramIcon, TheGeneratorWritesTheseBytesAgain) {
    TempDir dir;
    RunResult run = RunProgram({VREM_DATAGEN, "--icons", dir.path}, dir.path);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(ReadFileBytes(dir.path + "/vrem.ico"), ReadFileBytes(IconDir + "/vrem.ico"));
    for (int size : Sizes)
        EXPECT_EQ(ReadFileBytes(PngPath(dir.path, size)), ReadFileBytes(PngPath(IconDir, size)))
            << size;
    run = RunProgram({VREM_DATAGEN, "--icons"}, dir.path);
    EXPECT_NE(run.exitCode, 0) << "no folder given";
}

} // namespace
