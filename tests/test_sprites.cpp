// The sprite screen, drawn and read back: alpha, silhouettes, clip, corner
// transform, mirrored quads, grab with nearest-neighbour magnification,
// clearing and bad input. Built once per rendering back-end, with the
// presentation's own cases of sprites_screen.cpp.
#include <gtest/gtest.h>

#include "SpriteScenes.h"

#include "platform/common/PlatPace.h"
#include "platform/common/PlatSpriteCommon.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>

namespace {

// Real-valued result of blending colour channel c with alpha a over d.
double Blend(int c, int a, int d) {
    // This is the exact value before rounding, so callers compare within a tolerance. For example,
    // channel 0 at alpha 128 over 0xDD gives (0 + 221 * 127) / 255 = 110.07.
    return (c * a + d * (255 - a)) / 255.0;
}

// Whether every channel of `got` is within one step of the blend of `color`
// with `alpha` over `under`.
bool NearBlend(uint32_t got, uint32_t color, int alpha, uint32_t under) {
    // Shifts 0, 8 and 16 cover only the three low bytes, so the top byte of `got` is never
    // compared. A gap of up to 1.0 lets the back-end round either way.
    for (int shift = 0; shift < 24; shift += 8) {
        double want = Blend(int((color >> shift) & 0xFF), alpha, int((under >> shift) & 0xFF));
        if (std::abs(double((got >> shift) & 0xFF) - want) > 1.0) return false;
    }
    return true;
}

// This is the grey the cases clear to with PlatScreenClear(0xDDDDDD). Every pixel a sprite must
// leave alone is compared with it.
constexpr uint32_t Background = Rgba(0xDD, 0xDD, 0xDD);

// Each test gets its own screen: SetUp opens it and TearDown closes it, so nothing a test makes is
// relied on by the next.
class Screen : public testing::Test {
  protected:
    void Open(int windowWidth, int windowHeight, int width, int height) {
        // A fatal failure here returns only from Open, but gtest records it and does not run the
        // test body after a failing SetUp.
        ASSERT_TRUE(OpenTestScreen(windowWidth, windowHeight, width, height));
    }
    void SetUp() override { Open(80, 60, 80, 60); }
    void TearDown() override { CloseTestScreen(); }
};

TEST_F(Screen, ClearColourFillsThePresentedPicture) {
    // Two colours are used, so a pass cannot come from a picture left over from opening the
    // screen.
    for (uint32_t color : {0xDDDDDDu, 0x123456u}) {
        PlatScreenClear(color);
        Picture p = FlipAndRead();
        ASSERT_EQ(p.width, 80);
        ASSERT_EQ(p.height, 60);
        // The clear colour has no alpha byte; the picture reads back with the top byte set to 0xFF
        // and the channel order unchanged.
        const uint32_t want = 0xFF000000u | color;
        for (uint32_t px : p.pixels) ASSERT_EQ(px, want);
    }
}

TEST_F(Screen, DisplayBlendsTheSpritesAlphaOverTheBackground) {
    // Five texels: opaque, fully clear, half alpha, opaque white and quarter alpha. The draw below
    // puts them at x 10 to 14.
    const std::vector<uint32_t> row = {Rgba(255, 0, 0), Rgba(0, 255, 0, 0), Rgba(0, 0, 255, 128),
                                       Rgba(255, 255, 255), Rgba(10, 200, 30, 64)};
    ASSERT_TRUE(LoadTestImage(1, 5, 1, row));
    SpriteFromTestImage(1, 1);
    // With no clip set, the sprite reports the whole image's size.
    EXPECT_EQ(PlatSpriteWidth(1), 5);
    EXPECT_EQ(PlatSpriteHeight(1), 1);
    PlatSpriteDisplay(1, 10, 7);
    Picture p = FlipAndRead();
    ASSERT_EQ(p.width, 80);
    EXPECT_EQ(p.At(10, 7), Rgba(255, 0, 0));
    EXPECT_EQ(p.At(11, 7), Background); // fully transparent texel
    // Blue at alpha 128 over 0xDD is (255 * 128 + 221 * 127) / 255 = 238.07, and red and green are
    // 110.07, each allowed one step.
    EXPECT_PRED4(NearBlend, p.At(12, 7), Rgba(0, 0, 255), 128, Background);
    EXPECT_EQ(p.At(13, 7), Rgba(255, 255, 255));
    EXPECT_PRED4(NearBlend, p.At(14, 7), Rgba(10, 200, 30), 64, Background);
    // The four neighbours of the row stay grey, which catches an offset or a stretched quad.
    EXPECT_EQ(p.At(9, 7), Background);
    EXPECT_EQ(p.At(15, 7), Background);
    EXPECT_EQ(p.At(10, 6), Background);
    EXPECT_EQ(p.At(10, 8), Background);
}

TEST_F(Screen, SilhouetteReplacesColourAndScalesAlphaByOpacity) {
    // Texels: opaque, half transparent, transparent; their colour must not show.
    ASSERT_TRUE(
        LoadTestImage(1, 3, 1, {Rgba(9, 99, 199), Rgba(50, 60, 70, 128), Rgba(1, 2, 3, 0)}));
    SpriteFromTestImage(1, 1);
    struct Case {
        int opacity;
        uint32_t color; // 0x00BBGGRR
    };
    // The cases are opacity 255 with three colours, black among them, then 128, 200 and 0.
    const Case cases[] = {{255, 0x0000FF}, {255, 0x000000}, {255, 0x563412},
                          {128, 0x00FF00}, {200, 0xFF0000}, {0, 0x123456}};
    for (const Case& c : cases) {
        // The screen is cleared for each case so the previous silhouette cannot show under this
        // one.
        PlatScreenClear(0xDDDDDD);
        PlatSpriteDisplaySilhouette(1, 20, 20, c.opacity, c.color);
        Picture p = FlipAndRead();
        ASSERT_EQ(p.width, 80);
        // The read-back pixel is opaque, so the top byte is set on the alpha-less colour before
        // comparing.
        const uint32_t color = c.color | 0xFF000000u;
        SCOPED_TRACE(testing::Message() << "opacity " << c.opacity << " colour " << c.color);
        // For the opaque texel, full opacity must give the colour exactly, zero must give the
        // untouched background, and anything else must give a blend at that opacity.
        if (c.opacity == 255)
            EXPECT_EQ(p.At(20, 20), color);
        else if (c.opacity == 0)
            EXPECT_EQ(p.At(20, 20), Background);
        else
            EXPECT_PRED4(NearBlend, p.At(20, 20), color, c.opacity, Background);
        // The half-clear texel's alpha 128 is scaled by opacity: at 200 that is 128 * 200 / 255 =
        // 100 in integer maths. At 0 it is 0, which NearBlend accepts only as the background.
        EXPECT_PRED4(NearBlend, p.At(21, 20), color, 128 * c.opacity / 255, Background);
        // A clear texel stays clear at every opacity and in every colour.
        EXPECT_EQ(p.At(22, 20), Background);
    }
}

TEST_F(Screen, ManyOnePixelSilhouettesKeepTheirOwnColours) {
    // A silhouette's colour does not come from the image, so a blank 1 x 1 image is enough.
    ASSERT_TRUE(PlatImageCreate(9, 1, 1, 32));
    SpriteFromTestImage(9, 9);
    // The frame holds 4800 one-pixel silhouettes, each with a colour of its own, so a colour
    // shared between draws would show.
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 80; ++x)
            PlatSpriteDisplaySilhouette(9, x, y, 255, PatternColor(x, y, 3) & 0xFFFFFF);
    Picture p = FlipAndRead();
    ASSERT_EQ(p.width, 80);
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 80; ++x) ASSERT_EQ(p.At(x, y), PatternColor(x, y, 3)) << x << "," << y;
}

TEST_F(Screen, ClipIsCutToTheSpriteAndDisplaySizeScales) {
    std::vector<uint32_t> px(4 * 4);
    // Each texel gets its own pattern colour, so any shift of the clip shows as a wrong colour.
    for (int i = 0; i < 16; ++i) px[size_t(i)] = PatternColor(i % 4, i / 4, 4);
    ASSERT_TRUE(LoadTestImage(1, 4, 4, px));
    SpriteFromTestImage(1, 1);
    struct Case {
        int x, y, w, h;
        int wantX, wantY, wantW, wantH;
    };
    // Each case gives the asked clip, then the clip it is cut to. {-2, -1, 4, 3} loses what lies
    // outside and becomes 0, 0, 2 x 2, and {3, 2, 9, 9} keeps what is left, 1 x 2. A start past
    // the edge moves to 4 with width 0, as do a negative width and the largest int for both x and
    // width. All -1 gives the whole sprite.
    const Case cases[] = {
        {-1, -1, -1, -1, 0, 0, 4, 4}, {1, 1, 2, 2, 1, 1, 2, 2},
        {-2, -1, 4, 3, 0, 0, 2, 2},   {3, 2, 9, 9, 3, 2, 1, 2},
        {4, 0, 2, 2, 4, 0, 0, 2},     {5, 5, 3, 3, 4, 4, 0, 0},
        {1, 1, -3, 2, 1, 1, 0, 2},    {2147483647, 0, 2147483647, 1, 4, 0, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "clip " << c.x << "," << c.y << " " << c.w << "x" << c.h);
        // Clips are not stacked: each case is cut against the whole 4 x 4 image, although the
        // previous case left a smaller clip.
        PlatSpriteClip(1, c.x, c.y, c.w, c.h);
        ASSERT_EQ(PlatSpriteWidth(1), c.wantW);
        ASSERT_EQ(PlatSpriteHeight(1), c.wantH);
        PlatScreenClear(0xDDDDDD);
        // Doubling the width and tripling the height makes each texel a 2 x 3 block at (30, 20).
        // The -1, -1 after it returns to the natural size for the second draw at (5, 5).
        PlatSpriteDisplaySize(1, 2 * c.wantW, 3 * c.wantH);
        PlatSpriteDisplay(1, 30, 20);
        PlatSpriteDisplaySize(1, -1, -1);
        PlatSpriteDisplay(1, 5, 5);
        Picture p = FlipAndRead();
        ASSERT_EQ(p.width, 80);
        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < 80; ++x) {
                // The two areas never overlap (5 + 4 < 30). With a zero width or height neither
                // has any pixel, and the whole screen must stay grey.
                uint32_t want = Background;
                if (x >= 30 && x < 30 + 2 * c.wantW && y >= 20 && y < 20 + 3 * c.wantH)
                    want = PatternColor(c.wantX + (x - 30) / 2, c.wantY + (y - 20) / 3, 4);
                if (x >= 5 && x < 5 + c.wantW && y >= 5 && y < 5 + c.wantH)
                    want = PatternColor(c.wantX + x - 5, c.wantY + y - 5, 4);
                ASSERT_EQ(p.At(x, y), want) << x << "," << y;
            }
    }
}

// Pixel containing the point at texture fraction (s, t) of the quad drawn at
// (x, y) with the given corner offsets (top-left, top-right, bottom-right,
// bottom-left of the texture).
uint32_t AtFraction(const Picture& p, int x, int y, const float c[8], float s, float t) {
    // The top edge is interpolated with s from top-left to top-right and the bottom edge from
    // bottom-left to bottom-right; the point then lies at t between them. Upright at s = t = 0.25
    // gives (8, 8) past (x, y).
    float top[2] = {c[0] + s * (c[2] - c[0]), c[1] + s * (c[3] - c[1])};
    float bottom[2] = {c[6] + s * (c[4] - c[6]), c[7] + s * (c[5] - c[7])};
    float px = x + top[0] + t * (bottom[0] - top[0]);
    float py = y + top[1] + t * (bottom[1] - top[1]);
    // Floor picks the pixel whose square contains the point, also for negative offsets.
    return p.At(int(std::floor(px)), int(std::floor(py)));
}

// Area of the quad with the given corners.
double QuadArea(const float c[8]) {
    // This is the shoelace sum over the corners in drawing order. The absolute value makes a
    // mirrored quad, wound the other way, count positive. Upright gives 1024, and a flat set gives
    // 0.
    double twice = 0;
    for (int i = 0; i < 4; ++i) {
        int j = (i + 1) % 4;
        twice += double(c[2 * i]) * c[2 * j + 1] - double(c[2 * j]) * c[2 * i + 1];
    }
    return std::fabs(twice) / 2;
}

// The corner sets of a leaned, squashed 32 x 32 player quad, facing right or left.
struct Lean {
    const char* name;
    // These are four x, y pairs in the order AtFraction and QuadArea read them.
    float corners[8];
};
// The mirrored sets swap left and right, so the texture's left edge lands at x 32, and the
// fractional set has corners off whole pixels. Leaned is a parallelogram 32 wide and 34 high, with
// area 1088.
const Lean Leans[] = {
    {"upright", {0, 0, 32, 0, 32, 32, 0, 32}},
    {"leaned", {6, -2, 38, -2, 32, 32, 0, 32}},
    {"mirrored", {32, 0, 0, 0, 0, 32, 32, 32}},
    {"mirrored and leaned", {26.5f, 3.25f, -5.5f, 3.25f, 0, 32, 32, 32}},
    {"mirrored and leaned back", {38, 2, 6, 2, 0, 32, 32, 32}},
};

TEST_F(Screen, CornerTransformMapsTheClipOntoTheQuadMirroredOrNot) {
    ASSERT_TRUE(LoadTestImage(1, 32, 16, QuadrantSheet()));
    SpriteFromTestImage(1, 1);
    const uint32_t red = Rgba(255, 0, 0), green = Rgba(0, 255, 0), blue = Rgba(0, 0, 255),
                   yellow = Rgba(255, 255, 0);
    for (const Lean& lean : Leans) {
        SCOPED_TRACE(lean.name);
        PlatScreenClear(0xDDDDDD);
        // The clip is set again before the transform on each pass.
        PlatSpriteClip(1, 0, 0, 16, 16);
        PlatSpriteTransform(1, lean.corners);
        // The reported width stays the clip's 16, not the quad's 32.
        EXPECT_EQ(PlatSpriteWidth(1), 16);
        PlatSpriteDisplay(1, 40, 14);
        Picture p = FlipAndRead();
        ASSERT_EQ(p.width, 80);
        // Texture quadrants land where the corners put them, mirrored or not.
        EXPECT_EQ(AtFraction(p, 40, 14, lean.corners, 0.25f, 0.25f), red);
        EXPECT_EQ(AtFraction(p, 40, 14, lean.corners, 0.75f, 0.25f), green);
        EXPECT_EQ(AtFraction(p, 40, 14, lean.corners, 0.25f, 0.75f), blue);
        EXPECT_EQ(AtFraction(p, 40, 14, lean.corners, 0.75f, 0.75f), yellow);
        // The whole quad is covered: not culled, not filled with one texel.
        int covered = 0;
        // Every quadrant colour differs from the grey, so the count is the drawn area. The
        // 40-pixel tolerance allows for edge rounding, for example 1048 to 1128 for the leaned
        // quad.
        for (uint32_t px : p.pixels) covered += px != Background;
        EXPECT_NEAR(covered, QuadArea(lean.corners), 40);
    }
    // A new clip drops the transform: the frame shows upright at its own size.
    PlatScreenClear(0xDDDDDD);
    PlatSpriteClip(1, 0, 0, 16, 16);
    PlatSpriteDisplay(1, 3, 3);
    Picture p = FlipAndRead();
    ASSERT_EQ(p.width, 80);
    // A 16 x 16 sprite at (3, 3) covers 3 to 18, so (18, 18) is the last, yellow texel and one
    // pixel further either way is grey.
    EXPECT_EQ(p.At(3, 3), red);
    EXPECT_EQ(p.At(18, 18), yellow);
    EXPECT_EQ(p.At(19, 18), Background);
    EXPECT_EQ(p.At(18, 19), Background);
}

TEST_F(Screen, GrabAndDisplaySizeMagnifyNearestNeighbour) {
    // The sharp presentation at zoom 4: the middle 20 x 15 becomes 4 x 4 blocks,
    // with drawing limited to it (as the game does) or not.
    const int w = 80, h = 60, z = 4;
    // This is the top-left of the middle 20 x 15: 40 - 10 = 30, and 30 - 60 / 8 = 23 with integer
    // division.
    const int gx = w / 2 - w / (2 * z), gy = h / 2 - h / (2 * z);
    for (int frame = 0; frame < 4; ++frame) {
        SCOPED_TRACE(frame);
        // Odd frames limit drawing to the grabbed area; even frames leave the whole screen open.
        const bool limited = frame % 2 == 1;
        if (limited) PlatScreenLimitDrawing(gx, gy, w / z, h / z);
        std::vector<uint32_t> px(size_t(w / z) * size_t(h / z));
        for (int y = 0; y < h / z; ++y)
            for (int x = 0; x < w / z; ++x)
                px[size_t(y) * size_t(w / z) + size_t(x)] = PatternColor(x, y, 10 + frame);
        ASSERT_TRUE(LoadTestImage(1, w / z, h / z, px));
        SpriteFromTestImage(1, 1);
        PlatSpriteDisplay(1, gx, gy);
        // This is set before the grab and the magnified display. The check below needs each 4 x 4
        // block to be exactly one texel, with no blending between them.
        PlatSpriteQuality(0);
        PlatSpriteGrab(10, gx, gy, w / z, h / z);
        EXPECT_EQ(PlatSpriteWidth(10), w / z);
        EXPECT_EQ(PlatSpriteHeight(10), h / z);
        // Drawn after the grab: must not show in the grabbed copy.
        PlatSpriteDisplaySilhouette(1, gx, gy, 255, 0x0000FF);
        // The limit is lifted before the full-screen draw, which would otherwise be cut to the 20
        // x 15 area.
        if (limited) PlatScreenLimitDrawing(0, 0, w, h);
        // 80 x 60 is the grabbed 20 x 15 at zoom 4. The check after the reset shows the reported
        // width stays the natural 20.
        PlatSpriteDisplaySize(10, w, h);
        PlatSpriteDisplay(10, 0, 0);
        PlatSpriteDisplaySize(10, -1, -1);
        EXPECT_EQ(PlatSpriteWidth(10), w / z);
        Picture p = FlipAndRead();
        // The screen is cleared after reading, so the next frame starts from grey.
        PlatScreenClear(0xDDDDDD);
        ASSERT_EQ(p.width, w);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                ASSERT_EQ(p.At(x, y), PatternColor(x / z, y / z, 10 + frame)) << x << "," << y;
    }
}

TEST_F(Screen, GrabIsCutToTheScreen) {
    // 0x0000FF is red in 0x00BBGGRR order, which the 2 x 2 grab below must keep.
    PlatScreenClear(0x0000FF);
    // The grab asks for 20 x 20 from (70, 50), but only 10 x 10 of that lies on the 80 x 60
    // screen.
    PlatSpriteGrab(10, 70, 50, 20, 20);
    EXPECT_TRUE(PlatSpriteExists(10));
    EXPECT_EQ(PlatSpriteWidth(10), 10);
    EXPECT_EQ(PlatSpriteHeight(10), 10);
    // From x -30, a width of 20 ends at -10, wholly off the screen, so the sprite is cut to zero
    // width.
    PlatSpriteGrab(10, -30, 0, 20, 5);
    EXPECT_EQ(PlatSpriteWidth(10), 0);
    PlatSpriteDisplay(10, 0, 0); // draws nothing
    PlatSpriteGrab(10, 0, 0, 2, 2);
    // The screen is cleared to grey after the grab, so red at (5, 6) can only come from the
    // grabbed copy.
    PlatScreenClear(0xDDDDDD);
    PlatSpriteDisplay(10, 5, 6);
    Picture p = FlipAndRead();
    ASSERT_EQ(p.width, 80);
    EXPECT_EQ(p.At(5, 6), Rgba(255, 0, 0));
    EXPECT_EQ(p.At(6, 7), Rgba(255, 0, 0));
    // The 2 x 2 copy at (5, 6) covers x 5 to 6 and y 6 to 7.
    EXPECT_EQ(p.At(7, 7), Background);
}

TEST_F(Screen, ColourKeyOnlyForSpritesWithoutTheAlphaFlag) {
    ASSERT_TRUE(LoadTestImage(1, 2, 1, {Rgba(255, 0, 255), Rgba(0, 0, 255, 0)}));
    // Both sprites come from image 1; only the flag passed third differs.
    SpriteFromTestImage(1, 1, 0);
    SpriteFromTestImage(2, 1, PlatSpriteAlphaFlag);
    PlatSpriteDisplay(1, 10, 10);
    PlatSpriteDisplay(2, 10, 12);
    Picture p = FlipAndRead();
    ASSERT_EQ(p.width, 80);
    EXPECT_EQ(p.At(10, 10), Background);      // keyed out
    EXPECT_EQ(p.At(11, 10), Rgba(0, 0, 255)); // no alpha channel: opaque
    EXPECT_EQ(p.At(10, 12), Rgba(255, 0, 255));
    // With the flag, the key colour is drawn as it is, and the zero alpha of the second texel
    // clears it.
    EXPECT_EQ(p.At(11, 12), Background);
}

TEST_F(Screen, OpeningAScreenReleasesTheSprites) {
    ASSERT_TRUE(PlatImageCreate(9, 1, 1, 32));
    SpriteFromTestImage(9, 9);
    PlatSpriteGrab(10, 0, 0, 4, 4);
    ASSERT_TRUE(PlatSpriteExists(9));
    ASSERT_TRUE(PlatSpriteExists(10));
    // Reopening at 40 x 30 drops both the sprite made from an image and the grabbed one.
    PlatScreenOpen(1, 40, 30);
    EXPECT_FALSE(PlatSpriteExists(9));
    EXPECT_FALSE(PlatSpriteExists(10));
    EXPECT_EQ(PlatScreenWidth(), 40);
    EXPECT_EQ(PlatScreenHeight(), 30);
}

TEST_F(Screen, BadNumbersSizesAndCornersAreIgnored) {
    ASSERT_TRUE(PlatImageCreate(9, 1, 1, 32));
    // These sprite numbers are refused: no call below may make, draw or report anything for them.
    for (int n : {0, -1, 4097, 1 << 30}) {
        PlatSpriteCreate(n, 4, 4, PlatSpriteAlphaFlag);
        PlatSpriteDrawImage(n, 9);
        PlatSpriteGrab(n, 0, 0, 4, 4);
        PlatSpriteClip(n, 0, 0, 1, 1);
        PlatSpriteDisplay(n, 0, 0);
        PlatSpriteDisplaySilhouette(n, 0, 0, 255, 0);
        EXPECT_FALSE(PlatSpriteExists(n)) << n;
        EXPECT_EQ(PlatSpriteWidth(n), 0);
    }
    // A width of 100000 and a negative width are also refused.
    PlatSpriteCreate(1, 100000, 4, PlatSpriteAlphaFlag);
    EXPECT_FALSE(PlatSpriteExists(1));
    PlatSpriteCreate(1, -4, 4, PlatSpriteAlphaFlag);
    EXPECT_FALSE(PlatSpriteExists(1));
    PlatSpriteCreate(1, 4, 4, PlatSpriteAlphaFlag);
    // Image 77 was never made, so the 4 x 4 sprite gets nothing from it.
    PlatSpriteDrawImage(1, 77); // no such image
    const float nan = std::nanf("");
    const float bad[8] = {nan, 0, 32, 0, 32, 32, 0, 32};
    const float huge[8] = {0, 0, 3e30f, 0, 3e30f, 3e30f, 0, 3e30f};
    const float flat[8] = {0, 0, 32, 0, 32, 0, 0, 0};
    // NaN, out-of-range and zero-area corner sets are each drawn once at (3, 3).
    for (const float* corners : {bad, huge, flat}) {
        PlatSpriteTransform(1, corners);
        PlatSpriteDisplay(1, 3, 3);
    }
    // A null corner set must also be accepted.
    PlatSpriteTransform(1, nullptr);
    Picture p = FlipAndRead();
    ASSERT_EQ(p.width, 80);
    // Nothing above may have put a pixel on the screen.
    for (uint32_t px : p.pixels) ASSERT_EQ(px, Background);
}

} // namespace
