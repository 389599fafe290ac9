// Loading images in one call, where large plain PNGs decode ahead of their
// turn beside the image before them: every number must end up holding, and
// every load must report, exactly what loads one after another give, within
// the same budget, whatever fails, repeats or crowds the budget.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "PngChunks.h"
#include "platform/PlatformImage.h"
#include "platform/PlatformLimits.h"
#include "platform/common/PlatImageInternal.h"

namespace {

// A plain PNG of `width` x `height` (RGBA or RGB) whose rows use every
// filter, `after` following its deflate stream in the chunk.
std::string PlainPng(uint32_t width, uint32_t height, bool alpha, int seed,
                     const std::string& after = "") {
    const size_t bpp = alpha ? 4 : 3;
    std::string rows;
    for (uint32_t y = 0; y < height; y++) {
        rows += char(y % 5);
        for (size_t i = 0; i < width * bpp; i++) rows += char((i * 7 + y * 13 + seed) >> 2);
    }
    return PngSignature() + PngHeaderChunk(width, height, alpha ? 6 : 2) +
           Chunk("IDAT", Deflated(rows) + after) + Chunk("IEND", "");
}

// The same with its deflate data damaged: the quick decoder takes it, then
// fails it, and so does libpng.
std::string DamagedPng(uint32_t width, uint32_t height) {
    std::string png = PlainPng(width, height, true, 1);
    const size_t at = png.find("IDAT") + 40;
    png[at] = char(png[at] ^ 0x5A);
    FixCrc(png, png.find("IDAT") - 4);
    return png;
}

// One image of a case: its number and its bytes (none: a null block).
struct Item {
    int image;
    std::string bytes;
    bool none = false;
};

// What the numbers hold and what the loads reported.
struct State {
    std::vector<bool> loaded;
    std::vector<int> widths, heights;
    std::vector<std::vector<uint8_t>> pixels;
    bool operator==(const State&) const = default;
};

constexpr int Numbers = 8;

// Fills the numbers given as `held` (number, width, height) with blank images.
void Hold(const std::vector<std::array<int, 3>>& held) {
    for (const auto& h : held) ASSERT_TRUE(PlatImageCreate(h[0], h[1], h[2], 32));
}

State Snapshot(std::vector<bool> loaded) {
    State s;
    s.loaded = std::move(loaded);
    for (int n = 1; n <= Numbers; n++) {
        s.widths.push_back(PlatImageWidth(n));
        s.heights.push_back(PlatImageHeight(n));
        const uint8_t* p = PlatImageRGBA(n);
        s.pixels.emplace_back(p, p ? p + size_t(PlatImageWidth(n)) * PlatImageHeight(n) * 4 : p);
    }
    return s;
}

std::vector<PlatImageBytes> BytesOf(const std::vector<Item>& items) {
    std::vector<PlatImageBytes> out;
    for (const Item& i : items)
        out.push_back(
            {i.image, i.none ? nullptr : i.bytes.data(), i.none ? 0 : int64_t(i.bytes.size())});
    return out;
}

class ImageBatch : public testing::Test {
  protected:
    void SetUp() override { PlatImageRegisterPng(); }
    void TearDown() override { PlatImagesEnd(); }
};

TEST_F(ImageBatch, LoadsAsOneAfterAnother) {
    const std::string small = PlainPng(12, 26, true, 3);
    const std::string wide = PlainPng(600, 450, true, 4); // large enough to go ahead
    const std::string tall = PlainPng(400, 700, false, 5);
    const std::string damaged = DamagedPng(600, 450);
    std::string bmp = "BM";
    bmp.resize(60, '\0');
    const int64_t wideTall = 600 * 450 + 400 * 700;
    // Blank images that leave room for one of `wide` and `tall` but not both.
    const std::vector<std::array<int, 3>> crowded = {
        {7, 4096, 2048},
        {8, 4096, int((PlatImageMaxTotalPixels - 4096 * 2048 - wideTall) / 4096) + 1}};
    struct Case {
        const char* what;
        std::vector<std::array<int, 3>> held;
        std::vector<Item> items;
        int ahead; // the decodes that went ahead of their turn
    };
    const std::vector<Case> cases = {
        {"large ones after a small one", {}, {{1, small}, {2, wide}, {3, tall}, {4, small}}, 2},
        {"a damaged one ahead, then one after it", {}, {{1, small}, {2, damaged}, {3, tall}}, 2},
        {"one ahead that libpng loads, not the quick decoder",
         {},
         {{1, small}, {2, PlainPng(600, 450, true, 2, "xyz")}},
         1},
        {"the same number twice", {}, {{2, wide}, {2, tall}, {3, small}}, 1},
        {"a number held before, replaced", {{2, 64, 64}}, {{1, small}, {2, wide}}, 1},
        {"no bytes, bad numbers and a BMP between them",
         {},
         {{0, wide}, {1, "", true}, {5000, tall}, {2, wide}, {3, bmp}, {4, tall}},
         2},
        {"after a BMP, which might take the room, one waits its turn",
         {{7, 4096, 2048}},
         {{1, bmp}, {2, tall}},
         0},
        {"room for the second only if the first fails",
         crowded,
         {{1, small}, {2, wide}, {3, tall}},
         1},
        {"the first fails, the second takes its room",
         crowded,
         {{1, small}, {2, damaged}, {3, tall}},
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<PlatImageBytes> bytes = BytesOf(c.items);
        Hold(c.held);
        std::vector<bool> inTurn;
        for (const PlatImageBytes& b : bytes)
            inTurn.push_back(PlatImageLoadMemory(b.image, b.data, b.length));
        const State want = Snapshot(inTurn);
        PlatImagesEnd();

        Hold(c.held);
        const int before = PngDecodedAhead;
        std::unique_ptr<bool[]> loaded(new bool[bytes.size()]);
        PlatImagesLoadMemory(bytes.data(), bytes.size(), loaded.get());
        const State got = Snapshot(std::vector<bool>(loaded.get(), loaded.get() + bytes.size()));
        PlatImagesEnd();
        EXPECT_TRUE(got == want);
        EXPECT_EQ(PngDecodedAhead - before, c.ahead);
    }
}

} // namespace
