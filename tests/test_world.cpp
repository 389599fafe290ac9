// The camera, the level drawing and the animated player: rounding, the
// animation counter, lean and squash, mirroring and the outline, checked on
// the presented picture of a headless screen.
#include <cmath>

#include "GameplayTestSupport.h"

using namespace gameplay_test;

namespace {

constexpr uint32_t Red = 0x0000FF, Blue = 0xFF0000, Green = 0x00FF00, White = 0xFFFFFF;

class World : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetGame();
        // A 32 x 32 one-frame sheet, red on the left half and blue on the right.
        MakeImage(ImagePlayerStand, 32, 32, [](int x, int) {
            return x < 16 ? Px{255, 0, 0, 255} : Px{0, 0, 255, 255};
        });
        MakeImage(ImagePlayerWalk, 12, 4, [](int, int) { return Px{255, 255, 255, 255}; });
        MakeImage(ImagePlayerRun, 10, 4, [](int, int) { return Px{255, 255, 255, 255}; });
        MakeImage(ImageLevelColor, 4, 4, [](int, int) { return Px{0, 255, 0, 255}; });
        MakeImage(ImageLevelCollision, 2, 2, [](int x, int y) {
            return x == 0 && y == 0 ? Px{255, 255, 255, 255} : Px{0, 0, 0, 0};
        });
        OpenScreen(64, 48);
        Present();
    }
};

// On the 64 x 48 screen: X = ((wx - px) + 32) - halfW, each step rounded to
// single precision, then to the nearest integer with ties to even; Y alike.
TEST_F(World, WorldToScreenRoundsEachStepToSingleAndTiesToEven) {
    struct Case {
        float px, py, wx, wy, halfW, halfH;
        int x, y;
    } cases[] = {
        {0.5f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 32, 24},   // 31.5 goes to even
        {1.5f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 30, 24},   // 30.5 too
        {0.25f, -2.5f, 0.0f, 0.0f, 0.5f, 0.5f, 31, 26}, // 31.25, 26
        {-0.5f, 0.5f, 3.0f, 0.0f, 2.0f, 0.0f, 34, 24},  // 33.5, 23.5
        // 1e7 + 0.3 is 1e7 in single precision; -2e7 - 7.7 is -20000008.
        {-0.3f, 7.7f, 1e7f, -2e7f, 16.0f, 16.0f, 10000016, -20000000},
        {33.5f, -24.5f, 0.0f, 0.0f, 1.0f, 1.0f, -2, 48}, // -2.5, 47.5
    };
    for (const Case& c : cases) {
        PlayerBody.x = c.px;
        PlayerBody.y = c.py;
        const ScreenPos at = WorldToScreen(c.wx, c.wy, c.halfW, c.halfH);
        EXPECT_EQ(at.x, c.x) << c.px << " " << c.wx;
        EXPECT_EQ(at.y, c.y) << c.py << " " << c.wy;
    }
}

TEST_F(World, LevelPicturesAreDrawnCentredOnTheLevelRelativeToThePlayer) {
    PlayerBody.x = 5.0f;
    PlayerBody.y = 2.0f;
    DrawLevel();
    const Picture shot = Present();
    // Colour picture at (25, 20), collision picture over it at (26, 21).
    EXPECT_EQ(shot.At(25, 20), Green);
    EXPECT_EQ(shot.At(28, 23), Green);
    EXPECT_EQ(shot.At(26, 21), White);
    EXPECT_EQ(shot.At(27, 22), Green);
    EXPECT_EQ(shot.At(24, 20), BackgroundColor);
    EXPECT_EQ(shot.At(29, 23), BackgroundColor);
}

TEST_F(World, AnimationCounterWrapsBothWaysAndAdvancesWithTheWalk) {
    const float below01 = std::nextafter(0.1f, 0.0f);
    // Periods: walk 12 x 4 is 18 units, run 10 x 4 is 15, stand 32 x 32 is 6.
    // Walking adds vx x 1.3 in the facing's sense, anything else 1.
    struct Case {
        int sheet;
        float counter;
        int hitY;
        float vx;
        int facing;
        int frame;
        float after;
    } cases[] = {
        {ImagePlayerWalk, 18.0f, 0, 0.0f, 1, 0, 1.0f},          // at the period: back to 0
        {ImagePlayerWalk, 17.9f, 0, 0.0f, 1, 2, 18.8999996f},   // just below it: last frame
        {ImagePlayerWalk, -1.0f, 1, 0.98f, -1, 2, 15.7259998f}, // at -1: 17, less 1.274
        {ImagePlayerWalk, -0.5f, 1, 0.98f, 1, 0, 0.773999929f}, // between -1 and 0: frame 0
        {ImagePlayerWalk, 5.0f, 1, below01, 1, 0, 6.0f},        // too slow: one unit
        {ImagePlayerWalk, 5.0f, 1, 0.1f, 1, 0, 5.13000011f},    // walking
        {ImagePlayerWalk, 11.0f, 1, -0.1f, 1, 1, 10.8699999f},  // backwards
        {ImagePlayerWalk, 11.0f, 0, 1.96f, 1, 1, 12.0f},        // in the air: one unit
        {ImagePlayerRun, 14.9f, 0, 0.0f, 1, 2, 15.8999996f},    // 2.5 frames: the last is cut
        {ImagePlayerRun, 15.0f, 0, 0.0f, 1, 0, 1.0f},           // period 15
        {ImagePlayerRun, -3.0f, 0, 0.0f, 1, 2, 15.0f},          // 15 - 1 = 14, then one unit
        {ImagePlayerStand, 7.0f, 0, 0.0f, 1, 0, 1.0f},          // one frame: period 6
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.sheet << " " << c.counter << " " << c.vx);
        PlayerSprite = c.sheet;
        AnimCounter = c.counter;
        PlayerBody.hitY = c.hitY;
        PlayerBody.vx = c.vx;
        Facing = c.facing;
        DrawPlayer();
        EXPECT_EQ(AnimFrame, c.frame);
        EXPECT_EQ(AnimCounter, c.after);
        const int w = PlatImageWidth(c.sheet), h = PlatImageHeight(c.sheet);
        const int shown = std::min(h, w - c.frame * h);
        EXPECT_EQ(PlatSpriteWidth(c.sheet), shown);
        EXPECT_EQ(PlatSpriteHeight(c.sheet), h);
    }
}

// With vx 1.5 and vy -2 the top corners move by (T + 0.3) x 0.9 across and
// (U + 0.5) x 0.8 down each frame, settling at 1.8 x vx and -vy.
TEST_F(World, LeanAndSquashSettleFromVelocityAndStretchOffZeroesThem) {
    PlayerSprite = ImagePlayerStand;
    PlayerBody.vx = 1.5f;
    PlayerBody.vy = -2.0f;
    struct Step {
        int frame;
        float topX, topY;
    } steps[] = {
        {1, 0.270000011f, 0.400000006f},
        {2, 0.513000011f, 0.719999969f},
        {3, 0.731700003f, 0.976000011f},
        {200, 2.6999979f, 1.99999964f},
    };
    int frame = 0;
    for (const Step& step : steps) {
        while (frame < step.frame) {
            DrawPlayer();
            frame++;
            ASSERT_EQ(StretchBottomX, 0.0f);
            ASSERT_EQ(StretchBottomY, 0.0f);
        }
        EXPECT_EQ(StretchTopX, step.topX) << frame;
        EXPECT_EQ(StretchTopY, step.topY) << frame;
    }
    StretchOff = 1;
    DrawPlayer();
    EXPECT_EQ(StretchTopX, 0.0f);
    EXPECT_EQ(StretchTopY, 0.0f);
    StretchOff = 0;
    DrawPlayer();
    EXPECT_EQ(StretchTopX, 0.270000011f); // from rest again
}

TEST_F(World, PlayerIsCentredMirroredWhenFacingLeftAndOutlinedByNineCopies) {
    StretchOff = 1;
    PlayerSprite = ImagePlayerStand;
    PlayerBody.x = 7.25f;
    PlayerBody.y = -3.5f;
    for (int facing : {1, -1}) {
        for (int outline : {0, 1}) {
            SCOPED_TRACE(testing::Message() << "facing " << facing << " outline " << outline);
            Facing = facing;
            OutlineOn = outline;
            DrawPlayer();
            const Picture shot = Present();
            // The figure covers 16..47 x 8..39.
            const uint32_t left = facing == 1 ? Red : Blue;
            const uint32_t right = facing == 1 ? Blue : Red;
            for (int y = 8; y <= 39; y++) {
                EXPECT_EQ(shot.At(16, y), left) << y;
                EXPECT_EQ(shot.At(31, y), left) << y;
                EXPECT_EQ(shot.At(32, y), right) << y;
                EXPECT_EQ(shot.At(47, y), right) << y;
            }
            // One pixel around it: black with the outline, else background.
            const uint32_t ring = outline ? 0x000000u : BackgroundColor;
            for (int y = 7; y <= 40; y++) {
                EXPECT_EQ(shot.At(15, y), ring) << y;
                EXPECT_EQ(shot.At(48, y), ring) << y;
                EXPECT_EQ(shot.At(14, y), BackgroundColor) << y;
                EXPECT_EQ(shot.At(49, y), BackgroundColor) << y;
            }
            for (int x = 15; x <= 48; x++) {
                EXPECT_EQ(shot.At(x, 7), ring) << x;
                EXPECT_EQ(shot.At(x, 40), ring) << x;
                EXPECT_EQ(shot.At(x, 6), BackgroundColor) << x;
                EXPECT_EQ(shot.At(x, 41), BackgroundColor) << x;
            }
        }
    }
}

} // namespace
