// Large sprites shown at their own size are drawn in pieces that leave out
// their wholly transparent squares: the picture must be what one quad gives,
// on every back-end.
#include <gtest/gtest.h>

#include "SpriteScenes.h"

#include <array>
#include <cmath>
#include <cstdlib>

namespace {

constexpr int W = 100, H = 70; // four squares across, three down (32 texels)
constexpr uint32_t Background = Rgba(0xDD, 0xDD, 0xDD);

// The sprite's texels: squares (1, 0) and (2, 2) wholly transparent, square
// (3, 1) a chequer of half-transparent and transparent white, square (0, 2)
// half-transparent black, the rest opaque pattern: colours that could pass
// for alpha.
uint32_t Texel(int x, int y) {
    const int sx = x / 32, sy = y / 32;
    if ((sx == 1 && sy == 0) || (sx == 2 && sy == 2)) return PatternColor(x, y, 40) & 0x00FFFFFF;
    if (sx == 3 && sy == 1) return (x + y) % 2 ? 0x80FFFFFFu : 0x00FFFFFFu;
    if (sx == 0 && sy == 2) return 0x80000000u;
    return PatternColor(x, y, 40);
}

// What a screen pixel over `texel` shows: the texel blended over the
// background (within one step for half alpha), or the silhouette colour.
bool Shows(uint32_t got, uint32_t texel, bool silhouette) {
    const int a = int(texel >> 24);
    const uint32_t color = silhouette ? Rgba(0x30, 0x70, 0xC0) : texel;
    for (int shift = 0; shift < 24; shift += 8) {
        const double c = (color >> shift) & 0xFF, d = (Background >> shift) & 0xFF;
        const double want = (c * a + d * (255 - a)) / 255.0;
        if (std::abs(double((got >> shift) & 0xFF) - want) > (a == 0 || a == 255 ? 0.0 : 1.0))
            return false;
    }
    return true;
}

class LargeSprite : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(OpenTestScreen(80, 60, 80, 60));
        std::vector<uint32_t> px(W * H);
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) px[size_t(y) * W + size_t(x)] = Texel(x, y);
        ASSERT_TRUE(LoadTestImage(1, W, H, px));
        SpriteFromTestImage(1, 1);
    }
    void TearDown() override { CloseTestScreen(); }
};

TEST_F(LargeSprite, PiecesShowWhatOneQuadWould) {
    struct Case {
        int clipX, clipY, clipW, clipH; // -1s: the whole sprite
        int x, y;
        bool silhouette;
        bool limited; // drawing limited to (10, 5, 50, 40)
    };
    const Case cases[] = {
        {-1, -1, -1, -1, 0, 0, false, false},   {-1, -1, -1, -1, -30, -20, false, false},
        {-1, -1, -1, -1, 50, 35, false, false}, {5, 3, 90, 60, -7, -2, false, false},
        {33, 0, 60, 70, 1, -9, false, false},   {-1, -1, -1, -1, -25, -5, true, false},
        {-1, -1, -1, -1, -12, -4, false, true}, {40, 20, 50, 45, 3, 2, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "clip " << c.clipX << "," << c.clipY << " at " << c.x << "," << c.y
                     << (c.silhouette ? " silhouette" : "") << (c.limited ? " limited" : ""));
        PlatSpriteClip(1, c.clipX, c.clipY, c.clipW, c.clipH);
        const int cx = c.clipX < 0 ? 0 : c.clipX, cy = c.clipY < 0 ? 0 : c.clipY;
        const int cw = PlatSpriteWidth(1), ch = PlatSpriteHeight(1);
        if (c.limited) PlatScreenLimitDrawing(10, 5, 50, 40);
        if (c.silhouette)
            PlatSpriteDisplaySilhouette(1, c.x, c.y, 255, 0xC07030);
        else
            PlatSpriteDisplay(1, c.x, c.y);
        PlatScreenLimitDrawing(0, 0, 80, 60);
        Picture p = FlipAndRead();
        PlatScreenClear(0xDDDDDD);
        ASSERT_EQ(p.width, 80);
        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < 80; ++x) {
                const int tx = cx + x - c.x, ty = cy + y - c.y;
                const bool on = tx >= cx && tx < cx + cw && ty >= cy && ty < cy + ch;
                if (c.limited && (x < 10 || x >= 60 || y < 5 || y >= 45)) continue; // not shown
                if (on)
                    ASSERT_PRED3(Shows, p.At(x, y), Texel(tx, ty), c.silhouette) << x << "," << y;
                else
                    ASSERT_EQ(p.At(x, y), Background) << x << "," << y;
            }
    }
}

// A smaller picture drawn into the corner of a sprite replaces only the
// texels it covers: squares it covers in part keep showing the rest.
TEST_F(LargeSprite, DrawingIntoACornerKeepsTheRestOfEachSquare) {
    ASSERT_TRUE(LoadTestImage(2, 40, 40, std::vector<uint32_t>(40 * 40, 0)));
    PlatSpriteDrawImage(1, 2);
    PlatSpriteDisplay(1, 0, 0);
    Picture p = FlipAndRead();
    ASSERT_EQ(p.width, 80);
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 80; ++x) {
            const uint32_t texel = x < 40 && y < 40 ? 0 : Texel(x, y);
            ASSERT_PRED3(Shows, p.At(x, y), texel, false) << x << "," << y;
        }
}

// A white sprite's silhouette follows its alpha alone: white texels must not
// pass for opaque ones.
TEST_F(LargeSprite, WhiteSpritesSilhouetteFollowsItsAlpha) {
    std::vector<uint32_t> px(16 * 16);
    for (int i = 0; i < 16 * 16; ++i) px[size_t(i)] = (i + i / 16) % 2 ? 0xFFFFFFFFu : 0x00FFFFFFu;
    ASSERT_TRUE(LoadTestImage(2, 16, 16, px));
    SpriteFromTestImage(2, 2);
    PlatSpriteDisplaySilhouette(2, 3, 4, 255, 0xC07030);
    Picture p = FlipAndRead();
    ASSERT_EQ(p.width, 80);
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 80; ++x) {
            const bool on = x >= 3 && x < 19 && y >= 4 && y < 20;
            const uint32_t texel = on ? px[size_t(y - 4) * 16 + size_t(x - 3)] : 0;
            ASSERT_PRED3(Shows, p.At(x, y), texel, true) << x << "," << y;
        }
}

// What blending `texel` over `under` gives, channel by channel (real-valued).
std::array<double, 3> Over(const std::array<double, 3>& under, uint32_t texel) {
    const double a = double(texel >> 24) / 255.0;
    std::array<double, 3> out{};
    for (int c = 0; c < 3; ++c)
        out[size_t(c)] = ((texel >> (8 * c)) & 0xFF) * a + under[size_t(c)] * (1 - a);
    return out;
}

// A second layer over the first, as a level's collision layer over its colour
// layer: its opaque squares hide what is under them, the rest blends over it,
// in the order drawn, wherever it lies and whatever is drawn between.
TEST_F(LargeSprite, LayersOverEachOtherShowInTheOrderDrawn) {
    // Squares (0, 0) and (2, 1) opaque, (1, 1) and (3, 2) transparent, the rest a
    // chequer of opaque and transparent texels.
    auto upper = [](int x, int y) -> uint32_t {
        const int sx = x / 32, sy = y / 32;
        const uint32_t c = PatternColor(x, y, 41) & 0x00FFFFFF;
        if ((sx == 0 && sy == 0) || (sx == 2 && sy == 1)) return c | 0xFF000000u;
        if ((sx == 1 && sy == 1) || (sx == 3 && sy == 2)) return c;
        return (x + y) % 2 ? c | 0xFF000000u : c;
    };
    std::vector<uint32_t> px(W * H);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) px[size_t(y) * W + size_t(x)] = upper(x, y);
    ASSERT_TRUE(LoadTestImage(2, W, H, px));
    SpriteFromTestImage(2, 2);
    ASSERT_TRUE(LoadTestImage(3, 4, 4, std::vector<uint32_t>(16, Rgba(0, 0, 0))));
    SpriteFromTestImage(3, 3);
    struct Case {
        int x1, y1, x2, y2; // where the first and second layers go
        int opacity;        // of the second, drawn as a silhouette below 255
        bool between;       // a small black square drawn between them at (40, 40)
    };
    const Case cases[] = {
        {-10, -5, -10, -5, 255, false}, {0, 0, 0, 0, 255, true},
        {-10, -5, 22, -5, 255, false},  {-10, -5, -10, 27, 255, false},
        {-10, -5, -10, -5, 128, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "first at " << c.x1 << "," << c.y1 << ", second at " << c.x2 << "," << c.y2
                     << ", opacity " << c.opacity << (c.between ? ", one between" : ""));
        PlatSpriteDisplay(1, c.x1, c.y1);
        if (c.between) PlatSpriteDisplay(3, 40, 40);
        if (c.opacity == 255)
            PlatSpriteDisplay(2, c.x2, c.y2);
        else
            PlatSpriteDisplaySilhouette(2, c.x2, c.y2, c.opacity, 0x102030);
        Picture p = FlipAndRead();
        PlatScreenClear(0xDDDDDD);
        ASSERT_EQ(p.width, 80);
        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < 80; ++x) {
                std::array<double, 3> want = {0xDD, 0xDD, 0xDD};
                auto on = [](int tx, int ty) { return tx >= 0 && ty >= 0 && tx < W && ty < H; };
                if (on(x - c.x1, y - c.y1)) want = Over(want, Texel(x - c.x1, y - c.y1));
                if (c.between && x >= 40 && x < 44 && y >= 40 && y < 44) want = {0, 0, 0};
                if (on(x - c.x2, y - c.y2)) {
                    uint32_t t = upper(x - c.x2, y - c.y2);
                    if (c.opacity != 255)
                        t = 0x102030u | (uint32_t((t >> 24) * c.opacity / 255) << 24);
                    want = Over(want, t);
                }
                for (int ch = 0; ch < 3; ++ch)
                    ASSERT_LE(std::abs(double((p.At(x, y) >> (8 * ch)) & 0xFF) - want[size_t(ch)]),
                              2.0) // each renderer rounds a half blend its own way
                        << x << "," << y << " channel " << ch;
            }
    }
}

} // namespace
