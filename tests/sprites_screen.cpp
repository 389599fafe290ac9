// The presentation of the sprite screen, on every back-end: a small screen
// stretched over the window, a screen of size zero, and flips paced to the
// refresh period whether or not presents wait for the retrace.
#include <gtest/gtest.h>

#include "SpriteScenes.h"

#include "platform/common/PlatPace.h"
#include "platform/common/PlatSpriteCommon.h"

#include <algorithm>
#include <chrono>

namespace {

// The presentation stretches a small screen over the whole window.
TEST(ScreenStretch, SmallScreenFillsTheWindow) {
    ASSERT_TRUE(OpenTestScreen(80, 60, 20, 15));
    std::vector<uint32_t> px(20 * 15);
    for (int i = 0; i < 300; ++i) px[size_t(i)] = PatternColor(i % 20, i / 20, 20);
    ASSERT_TRUE(LoadTestImage(1, 20, 15, px));
    SpriteFromTestImage(1, 1);
    PlatSpriteDisplay(1, 0, 0);
    Picture p = FlipAndRead();
    ASSERT_EQ(p.width, 80);
    ASSERT_EQ(p.height, 60);
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 80; ++x)
            ASSERT_EQ(p.At(x, y), PatternColor(x / 4, y / 4, 20)) << x << "," << y;
    CloseTestScreen();
}

// A window smaller than twice the zoom gives a screen without pixels: nothing
// may crash, draws do nothing and flips show the clear colour.
TEST(ScreenEmpty, EveryCallSurvivesAScreenOfSizeZero) {
    struct Size {
        int w, h;
    };
    for (Size s : {Size{0, 6}, Size{6, 0}, Size{0, 0}, Size{-5, 3}}) {
        SCOPED_TRACE(testing::Message() << s.w << "x" << s.h);
        ASSERT_TRUE(OpenTestScreen(7, 6, s.w, s.h));
        EXPECT_EQ(PlatScreenWidth(), std::max(s.w, 0));
        EXPECT_EQ(PlatScreenHeight(), std::max(s.h, 0));
        ASSERT_TRUE(PlatImageCreate(9, 1, 1, 32));
        SpriteFromTestImage(9, 9);
        PlatSpriteDisplay(9, 0, 0);
        PlatSpriteDisplaySilhouette(9, 0, 0, 255, 0x0000FF);
        const int w = PlatScreenWidth(), h = PlatScreenHeight();
        PlatSpriteGrab(10, w / 2 - w / 8, h / 2 - h / 8, w / 4, h / 4);
        PlatSpriteDisplaySize(10, w, h);
        PlatSpriteDisplay(10, 0, 0);
        PlatSpriteDisplaySize(10, -1, -1);
        PlatScreenClear(0x00FF00);
        PlatSpriteDisplay(9, 0, 0);
        Picture p = FlipAndRead();
        ASSERT_EQ(p.width, 7);
        ASSERT_EQ(p.height, 6);
        for (uint32_t px : p.pixels) ASSERT_EQ(px, Rgba(0, 255, 0));
        CloseTestScreen();
    }
}

// Where presents do not wait for the retrace (as on this virtual display),
// flips still take a step of the game's step rate each, whatever rate the
// display reports.
TEST(ScreenPacing, FlipsWaitOutTheRefreshPeriod) {
    ASSERT_TRUE(OpenTestScreen(8, 8, 8, 8));
    PlatScreenSetPacing(true);
    for (int i = 0; i < 20; ++i) PlatScreenFlip(); // lets the timings settle
    const double period = 1000.0 / 60;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 10; ++i) PlatScreenFlip();
    const double elapsed =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    EXPECT_GE(elapsed, 9 * period - 2) << "refresh " << PlatRefreshRate(1);
    PlatScreenSetPacing(false);
    CloseTestScreen();
}

// The timer itself: presents that return at once are paced at the step
// rate; with pacing off nothing waits.
TEST(ScreenPacing, TimerPacesPresentsThatDoNotWait) {
    using Clock = std::chrono::steady_clock;
    using Milliseconds = std::chrono::duration<double, std::milli>;
    auto since = [](Clock::time_point t) { return Milliseconds(Clock::now() - t).count(); };
    const double period = 1000.0 / 60;
    PlatScreen.window = 0;
    PlatScreen.pacing = true;
    PlatPaceReset();
    PlatPaceAfterFlip();
    auto start = Clock::now();
    for (int i = 0; i < 10; ++i) PlatPaceAfterFlip();
    // The steps are counted from the first flip, a moment before `start`;
    // on a busy machine that moment can be long.
    EXPECT_GE(since(start), 9 * period);
    PlatScreen.pacing = false;
    PlatPaceReset();
    start = Clock::now();
    for (int i = 0; i < 30; ++i) PlatPaceAfterFlip();
    EXPECT_LT(since(start), 9 * period);
    PlatScreen.pacing = true;
}

// Draws are left out beyond the drawing limit, in the window's own pixels
// whether the screen is shown at its size or stretched; inside it the picture
// is what it would be without one. A clear covers the limit in force when
// drawing resumes, so a limit lifted after a clear gets the whole screen.
TEST(ScreenLimit, DrawsAndClearsStopAtTheLimitInForce) {
    constexpr int W = 80, H = 60;
    struct Limit {
        int x, y, w, h;     // as asked
        int x0, y0, x1, y1; // cut to the screen
    };
    const Limit limits[] = {
        {20, 15, 40, 30, 20, 15, 60, 45},
        {-10, 50, 30, 40, 0, 50, 20, 60},
        {79, 0, 1, 60, 79, 0, 80, 60},
    };
    std::vector<uint32_t> px(W * H);
    for (int i = 0; i < W * H; ++i) px[size_t(i)] = PatternColor(i % W, i / W, 30);
    for (int scale : {1, 2, 3}) {
        ASSERT_TRUE(OpenTestScreen(W * scale, H * scale, W, H));
        ASSERT_TRUE(LoadTestImage(1, W, H, px));
        SpriteFromTestImage(1, 1);
        for (const Limit& l : limits) {
            SCOPED_TRACE(testing::Message() << "scale " << scale << ", limit " << l.x << "," << l.y
                                            << " " << l.w << "x" << l.h);
            PlatScreenClear(0xFF0000);
            PlatSpriteGrab(11, 0, 0, 1, 1); // the clear is carried out here, unlimited
            PlatScreenLimitDrawing(l.x, l.y, l.w, l.h);
            PlatSpriteDisplay(1, 0, 0);
            PlatScreenLimitDrawing(0, 0, W, H);
            Picture p = FlipAndRead();
            ASSERT_EQ(p.width, W * scale);
            for (int y = 0; y < p.height; ++y)
                for (int x = 0; x < p.width; ++x) {
                    const int lx = x / scale, ly = y / scale;
                    const bool inside = lx >= l.x0 && lx < l.x1 && ly >= l.y0 && ly < l.y1;
                    ASSERT_EQ(p.At(x, y), inside ? PatternColor(lx, ly, 30) : Rgba(0, 0, 255))
                        << x << "," << y;
                }

            PlatScreenLimitDrawing(l.x, l.y, l.w, l.h);
            PlatScreenClear(0x00FF00);
            PlatScreenLimitDrawing(0, 0, W, H);
            p = FlipAndRead();
            ASSERT_EQ(p.width, W * scale);
            for (uint32_t c : p.pixels) ASSERT_EQ(c, Rgba(0, 255, 0));
        }
        // A limit wholly off the screen lets nothing through, clears included.
        PlatScreenClear(0x00FF00);
        PlatSpriteGrab(11, 0, 0, 1, 1);
        PlatScreenLimitDrawing(W, 0, 10, 10);
        PlatScreenClear(0xFF0000);
        PlatSpriteDisplay(1, 0, 0);
        PlatSpriteGrab(11, 0, 0, 1, 1);
        PlatScreenLimitDrawing(0, 0, W, H);
        Picture p = FlipAndRead();
        ASSERT_EQ(p.width, W * scale);
        for (uint32_t c : p.pixels) ASSERT_EQ(c, Rgba(0, 255, 0));
        CloseTestScreen();
    }
}

// Keeping the presented picture costs a pass, so only presents made while it
// is asked for can be read back; the setting outlasts a new screen.
TEST(ScreenKeep, OnlyKeptPresentsAreReadBack) {
    ASSERT_TRUE(OpenTestScreen(16, 12, 16, 12));
    std::vector<uint32_t> pixels;
    int w = 0, h = 0;
    PlatScreenKeepPresented(false);
    PlatScreenClear(0x0000FF);
    PlatScreenFlip();
    EXPECT_FALSE(PlatScreenReadPresented(&pixels, &w, &h));
    PlatScreenKeepPresented(true);
    PlatScreenOpen(1, 8, 6);
    PlatScreenClear(0x00FF00);
    Picture p = FlipAndRead();
    ASSERT_EQ(p.width, 16);
    for (uint32_t c : p.pixels) ASSERT_EQ(c, Rgba(0, 255, 0));
    PlatScreenKeepPresented(false);
    PlatScreenFlip();
    EXPECT_FALSE(PlatScreenReadPresented(&pixels, &w, &h));
    PlatScreenKeepPresented(true);
    CloseTestScreen();
}

} // namespace
