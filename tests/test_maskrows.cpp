// Masks built a row at a time (solid masks, masks from images) hold exactly
// what setting their cells one by one gives: bytes, packed rows, row spans
// and the bounding rectangle.
#include <gtest/gtest.h>

#include "Body.h"
#include "BmpTestFiles.h"
#include "platform/PlatformImage.h"

namespace {

// The mask of the same size with every cell that `solid` names set one by one.
CollisionMask CellByCell(int32_t width, int32_t height,
                         const std::function<bool(int32_t, int32_t)>& solid) {
    CollisionMask mask = NewMask(width, height);
    for (int32_t cy = 0; cy < height; cy++)
        for (int32_t cx = 0; cx < width; cx++)
            if (solid(cx, cy)) SetMaskCell(mask, cx, cy, 1);
    return mask;
}

void ExpectSameCells(const CollisionMask& got, const CollisionMask& want) {
    ASSERT_TRUE(got.cells && want.cells);
    EXPECT_EQ(got.width, want.width);
    EXPECT_EQ(got.height, want.height);
    const MaskCells &g = *got.cells, &w = *want.cells;
    EXPECT_EQ(g.bytes, w.bytes);
    EXPECT_EQ(g.windows, w.windows);
    EXPECT_EQ(g.bits, w.bits);
    EXPECT_EQ(std::vector<int32_t>({g.centreX, g.centreY}),
              std::vector<int32_t>({w.centreX, w.centreY}));
    EXPECT_EQ(std::vector<int32_t>({g.minX, g.maxX, g.minY, g.maxY}),
              std::vector<int32_t>({w.minX, w.maxX, w.minY, w.maxY}));
}

TEST(MaskRows, SolidMasksOfEveryWordLayout) {
    for (int32_t width : {1, 31, 32, 33, 63, 64, 65, 128, 130}) {
        SCOPED_TRACE(width);
        ExpectSameCells(NewMask(width, 3, 1),
                        CellByCell(width, 3, [](int32_t, int32_t) { return true; }));
    }
}

TEST(MaskRows, MasksFromImagesWithAndWithoutTransparency) {
    // 70 x 4 BMPs, 32 bits with alpha and 24 bits without, in which the
    // pattern leaves whole rows empty, colour-only and alpha-only pixels.
    auto pixel = [](int x, int y) -> Rgba8 {
        if (y == 2) return {0, 0, 0, 0};
        if ((x + y) % 3 == 0) return {0, 0, 0, 200};   // alpha only
        if ((x * 7 + y) % 5 == 0) return {0, 9, 0, 0}; // colour only
        return {0, 0, 0, 0};
    };
    for (int bits : {32, 24}) {
        SCOPED_TRACE(bits);
        const int w = 70, h = 4;
        const std::string bmp = MakeBmp(w, h, bits, pixel, {.masks = false, .topDown = true});
        ASSERT_TRUE(PlatImageLoadMemory(1, bmp.data(), static_cast<int64_t>(bmp.size())));
        ExpectSameCells(MaskFromImage(1), CellByCell(w, h, [](int32_t x, int32_t y) {
                            return PlatImagePixel(1, x, y) != 0;
                        }));
        // Without transparency the alpha-only pixels are empty.
        EXPECT_EQ(MaskCell(MaskFromImage(1), 0, 0), bits == 32 ? 1 : 0);
    }
    PlatImagesEnd();
}

} // namespace
