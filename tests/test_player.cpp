// The player controller driven frame by frame with scripted keys over small
// levels: walking speeds, jumps, the dash, the sheet choice and the snap.
#include <cmath>
#include <initializer_list>
#include <set>

#include "GameplayTestSupport.h"

using namespace gameplay_test;

namespace {

constexpr int PlayerKeys[] = {KeyShift, KeySpace, KeyA,     KeyD,    KeyS, KeyTab,
                              KeyUp,    KeyLeft,  KeyRight, KeyDown, KeyJ, KeyL};

// The game's per-frame player steps with exactly `held` down.
void Frame(std::initializer_list<int> held) {
    const std::set<int> down(held);
    for (int k : PlayerKeys) PlatKeyboardScriptKey(k, down.count(k) != 0);
    PlatKeyboardCapture();
    UpdatePlayer();
    SettlePlayer();
}

class Player : public ::testing::Test {
  protected:
    void SetUp() override { ResetGame(); }
    // Cells from -3000 to 3000 across and -20 to 60 down; `solid` gets world
    // coordinates. The player is a solid 4 x 4 square (rows y - 1 to y + 2).
    static void Build(const std::function<bool(int, int)>& solid) {
        LevelBody.mask =
            MakeLevelMask(6001, 81, [&](int cx, int cy) { return solid(cx - 3000, cy - 40); });
        PlayerSpawn.mask = NewMask(4, 4, 1);
        PlayerBody = PlayerSpawn;
    }
    // Flat floor from y = 10 down; the player stands on it at y = 7.
    static void FlatFloor() {
        Build([](int, int y) { return y >= 10; });
        PlayerBody.x = 0.0f;
        PlayerBody.y = 7.0f;
        Frame({});
        ASSERT_EQ(PlayerBody.hitY, 1);
        ASSERT_EQ(PlayerBody.y, 7.0f);
    }
};

// vx after frames 1, 2, 3, 10 and 300 of holding the keys from rest on flat
// ground, worked out in single precision from the acceleration (0.085, less
// 0.02 against the facing, both doubled by running) and the damping (0.92):
// frame 1 of a walk is 0.085 x 0.92, frame 2 (0.0782 + 0.085) x 0.92, and so
// on; they settle at 11.5 times the acceleration. J and L turn the player in
// the settle step, after the move, so in frame 1 it still faces right.
TEST_F(Player, WalkingSpeedsSettleFrameByFrameAsTheAccelerationAndDampingGive) {
    struct Case {
        const char* label;
        std::initializer_list<int> keys;
        float vx[5];
        int facing;
        int sheet;
    } cases[] = {
        {"walk right",
         {KeyD},
         {0.078200005f, 0.150144011f, 0.216332495f, 0.552885354f, 0.977499664f},
         1,
         ImagePlayerWalk},
        {"run right",
         {KeyD, KeyShift},
         {0.15640001f, 0.300288022f, 0.43266499f, 1.10577071f, 1.95499933f},
         1,
         ImagePlayerRun},
        {"walk right facing left",
         {KeyD, KeyJ},
         {0.078200005f, 0.131744012f, 0.181004494f, 0.431482434f, 0.747499824f},
         -1,
         ImagePlayerWalk},
        {"run right facing left",
         {KeyD, KeyJ, KeyShift},
         {0.15640001f, 0.263488024f, 0.362008989f, 0.862964869f, 1.49499965f},
         -1,
         ImagePlayerWalk},
        {"walk left facing right",
         {KeyA},
         {-0.059799999f, -0.11481601f, -0.16543074f, -0.42279467f, -0.747499824f},
         1,
         ImagePlayerWalk},
        {"run left facing left",
         {KeyA, KeyJ, KeyShift},
         {-0.119599998f, -0.266432017f, -0.401517451f, -1.08839512f, -1.95499933f},
         -1,
         ImagePlayerRun},
    };
    const int checked[5] = {1, 2, 3, 10, 300};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ResetGame();
        FlatFloor();
        int next = 0;
        for (int frame = 1; frame <= 300; frame++) {
            Frame(c.keys);
            ASSERT_EQ(PlayerBody.hitY, 1) << "frame " << frame;
            if (frame != checked[next]) continue;
            EXPECT_EQ(Bits(PlayerBody.vx), Bits(c.vx[next])) << "frame " << frame;
            next++;
        }
        EXPECT_EQ(Facing, c.facing);
        EXPECT_EQ(PlayerSprite, c.sheet);
        EXPECT_EQ(PlayerBody.y, 7.0f);
    }
}

TEST_F(Player, GroundJumpDoublesVxThenExactlyOneAirJumpFollows) {
    FlatFloor();
    PlayerBody.vx = 0.5f;
    Frame({KeySpace});
    EXPECT_EQ(PlayerBody.vy, -3.0f); // -3.2, then gravity 0.2
    EXPECT_EQ(PlayerBody.vx, 0.92f); // doubled, then damped
    EXPECT_EQ(AirJumpReady, 1);
    EXPECT_EQ(PlayerSprite, ImagePlayerJump);

    // Holding on is no new press: gravity alone.
    Frame({KeySpace});
    EXPECT_EQ(PlayerBody.vy, -2.8f);
    EXPECT_EQ(PlayerBody.vx, 0.846400023f);
    Frame({});
    EXPECT_EQ(PlayerBody.vy, -2.6f);

    // The air jump: vy again, vx only damped.
    Frame({KeySpace});
    EXPECT_EQ(PlayerBody.vy, -3.0f);
    EXPECT_EQ(PlayerBody.vx, 0.716392994f); // 0.92 to the fourth
    EXPECT_EQ(AirJumpReady, 0);
    Frame({});

    // A third press in the air does nothing yet.
    Frame({KeySpace});
    EXPECT_EQ(PlayerBody.vy, -2.6f);
    EXPECT_EQ(JumpRequest, 1);
}

TEST_F(Player, PressInTheAirAfterALedgeWaitsForLandingUnlessReleased) {
    for (bool release : {false, true}) {
        SCOPED_TRACE(release ? "released before landing" : "held until landing");
        ResetGame();
        // An upper floor left of x = 0 and a lower one 30 pixels down.
        Build([](int x, int y) { return (x < 0 && y >= 10) || y >= 40; });
        PlayerBody.x = -20.0f;
        PlayerBody.y = 7.0f;
        int frames = 0;
        while (PlayerBody.hitY == 1 || frames == 0) {
            Frame({KeyD});
            ASSERT_LT(++frames, 200) << "never walked off";
        }
        // In the air without an air jump: the press must not jump.
        int pressed = 0;
        while (PlayerBody.hitY != 1) {
            const bool hold = !release || pressed < 2;
            const float vy = PlayerBody.vy;
            if (hold)
                Frame({KeySpace});
            else
                Frame({});
            pressed++;
            ASSERT_LT(pressed, 200) << "never landed";
            ASSERT_EQ(AirJumpReady, 0);
            if (PlayerBody.hitY != 1) {
                ASSERT_GT(PlayerBody.vy, vy) << "a jump would have set vy to -3";
            }
        }
        EXPECT_EQ(JumpRequest, release ? 0 : 1);
        const float vx = PlayerBody.vx;
        if (release)
            Frame({});
        else
            Frame({KeySpace});
        if (release) {
            EXPECT_EQ(PlayerBody.hitY, 1);
            EXPECT_EQ(AirJumpReady, 0);
        } else {
            EXPECT_EQ(PlayerBody.vy, -3.0f); // -3.2, then gravity 0.2
            EXPECT_NEAR(PlayerBody.vx / vx, 1.84f, 1e-6f) << "doubled, then damped by 0.92";
            EXPECT_EQ(AirJumpReady, 1);
        }
    }
}

TEST_F(Player, HeldDashRepeatsEvery75FramesInTheFacingDirection) {
    for (int facing : {1, -1}) {
        SCOPED_TRACE(facing);
        ResetGame();
        FlatFloor();
        Facing = facing;
        std::vector<int> dashes;
        for (int frame = 0; frame < 160; frame++) {
            Frame({KeyS});
            if (frame == 0) {
                // From rest: 6 in the facing direction, damped; vy -1, then gravity.
                EXPECT_EQ(PlayerBody.vx, 5.52f * static_cast<float>(facing));
                EXPECT_EQ(PlayerBody.vy, -0.8f);
            }
            if (DashCooldown == 74) dashes.push_back(frame);
        }
        EXPECT_EQ(dashes, (std::vector<int>{0, 75, 150}));
    }
    // Already rising faster than 1: the dash leaves vy alone (gravity only).
    ResetGame();
    FlatFloor();
    PlayerBody.vy = -2.5f;
    Frame({KeyS});
    EXPECT_EQ(PlayerBody.vy, -2.3f);
}

TEST_F(Player, SettleSnapsBlockedAxesFacesAndChoosesTheSheet) {
    const float above17 = 1.7f; // the nearest single lies above the double 1.7
    const float below17 = std::nextafter(1.7f, 0.0f);
    const float above01 = 0.1f;
    const float below01 = std::nextafter(0.1f, 0.0f);
    ASSERT_GT(static_cast<double>(above17), 1.7);
    ASSERT_LT(static_cast<double>(below17), 1.7);
    ASSERT_GT(static_cast<double>(above01), 0.1);
    ASSERT_LT(static_cast<double>(below01), 0.1);
    // A blocked axis snaps halves away from zero, and 0.49999997 + 0.5
    // rounds to 1 in single precision before the floor, so it snaps to 1.
    struct Case {
        float vx;
        int hitX, hitY;
        float x, y;
        std::initializer_list<int> keys;
        int facing, sheet;
        float wantX, wantY;
    } cases[] = {
        {above17, 0, 1, 0.25f, 2.5f, {}, 1, ImagePlayerRun, 0.25f, 3.0f},
        {-above17, 0, 1, 0.5f, -2.5f, {}, 1, ImagePlayerRun, 0.5f, -3.0f},
        {below17, 0, 1, 0.0f, 0.49999997f, {}, 1, ImagePlayerWalk, 0.0f, 1.0f},
        {above01, 0, 1, 0.0f, -0.49999997f, {KeyJ}, -1, ImagePlayerWalk, 0.0f, -1.0f},
        {-above01, 0, 1, 0.0f, 0.25f, {KeyJ, KeyL}, 1, ImagePlayerWalk, 0.0f, 0.0f},
        {below01, 0, 1, 0.0f, 3.5f, {}, 1, ImagePlayerStand, 0.0f, 4.0f},
        {0.0f, 1, 0, 2.5f, 1.25f, {}, 1, ImagePlayerJump, 3.0f, 1.25f},
        {5.0f, -1, -1, -2.5f, 1.75f, {KeyL}, 1, ImagePlayerJump, -3.0f, 2.0f},
        {0.0f, 0, 0, 2.5f, 1.5f, {KeyJ}, -1, ImagePlayerJump, 2.5f, 1.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.vx << " " << c.hitX << " " << c.hitY << " " << c.x << " " << c.y);
        ResetGame();
        PlayerBody.vx = c.vx;
        PlayerBody.hitX = c.hitX;
        PlayerBody.hitY = c.hitY;
        PlayerBody.x = c.x;
        PlayerBody.y = c.y;
        const std::set<int> down(c.keys);
        for (int k : PlayerKeys) PlatKeyboardScriptKey(k, down.count(k) != 0);
        PlatKeyboardCapture();
        SettlePlayer();
        EXPECT_EQ(Facing, c.facing);
        EXPECT_EQ(PlayerSprite, c.sheet);
        EXPECT_EQ(PlayerBody.x, c.wantX);
        EXPECT_EQ(PlayerBody.y, c.wantY);
    }
}

TEST_F(Player, DeadZoneComparesWithTheDouble002) {
    // vx is damped before the test, so start from values that damp onto the
    // single nearest 0.02 and the next one up.
    FlatFloor();
    const float nearest = 0.02f;
    const float next = std::nextafter(nearest, 1.0f);
    ASSERT_LT(static_cast<double>(nearest), 0.02);
    for (float target : {nearest, next}) {
        float start = target / 0.92f;
        for (int i = 0; i < 8 && start * 0.92f != target; i++)
            start = std::nextafter(start, start * 0.92f < target ? 1.0f : 0.0f);
        ASSERT_EQ(Bits(start * 0.92f), Bits(target));
        PlayerBody.vx = start;
        Frame({});
        EXPECT_EQ(Bits(PlayerBody.vx), Bits(target == nearest ? 0.0f : target));
    }
}

} // namespace
