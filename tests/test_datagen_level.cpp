// The generated level: far larger than the view and matching its picture,
// opaque terrain and transparent empty space, a free spawn with floor under
// it, a closed world around it, and steps the player can and cannot climb.
#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <vector>

#include "DataSetTestSupport.h"

using namespace datagen_test;

namespace {

// The level's collision picture with the player's mask, and helpers that
// place the mask as the game does (centre cell on the position).
class Level : public DataSet {
  protected:
    static void SetUpTestSuite() {
        DataSet::SetUpTestSuite();
        level = DecodePng(Asset("maps\\testlevel\\collision.png"));
        player = DecodePng(Asset("textures\\player\\collision.png"));
    }
    // Returns whether the image pixel is solid (outside counts as empty).
    static bool Solid(int ix, int iy) {
        if (ix < 0 || iy < 0 || ix >= level.width || iy >= level.height) return false;
        return level.At(ix, iy) != 0;
    }
    // Returns whether the player's mask at world (x, y) touches the level.
    static bool Blocked(int x, int y) {
        int left = x - (player.width - 1) / 2 + (level.width - 1) / 2;
        int top = y - (player.height - 1) / 2 + (level.height - 1) / 2;
        for (int cy = 0; cy < player.height; ++cy)
            for (int cx = 0; cx < player.width; ++cx)
                if (player.At(cx, cy) != 0 && Solid(left + cx, top + cy)) return true;
        return false;
    }
    // Image row of the mask's bottom row for a player at world row y.
    static int FeetRow(int y) {
        return y + (player.height - 1) - (player.height - 1) / 2 + (level.height - 1) / 2;
    }
    static Rgba level;
    static Rgba player;
};
Rgba Level::level;
Rgba Level::player;

TEST_F(Level, IsFarLargerThanTheViewAndMatchesItsPicture) {
    ASSERT_GT(level.width, 0);
    // Zoom 4 in an 800 × 600 window shows 200 × 150 world pixels.
    EXPECT_GE(level.width, 4 * 200);
    EXPECT_GE(level.height, 4 * 150);
    Rgba color = DecodePng(Asset("maps\\testlevel\\color.png"));
    EXPECT_EQ(color.width, level.width);
    EXPECT_EQ(color.height, level.height);
    for (uint32_t p : color.pixels) ASSERT_EQ(p >> 24, 0xffu) << "the background has holes";
}

TEST_F(Level, TerrainIsOpaqueAndEmptySpaceIsTransparentBlack) {
    // A see-through pixel would still be solid: terrain is opaque or absent.
    size_t solid = 0;
    for (uint32_t p : level.pixels) {
        ASSERT_TRUE(p == 0 || (p >> 24) == 0xffu) << std::hex << p;
        solid += p != 0;
    }
    EXPECT_GT(solid, level.pixels.size() / 10);
    EXPECT_LT(solid, level.pixels.size() * 9 / 10);
}

TEST_F(Level, SpawnIsFreeWithFloorRightUnderIt) {
    ASSERT_GT(player.width, 0);
    EXPECT_FALSE(Blocked(0, 100));
    EXPECT_TRUE(Blocked(0, 101)); // standing on the floor, not falling into it
    // The first moves (vx 3, vy -2, gravity) stay clear of walls and ceiling.
    for (int dx = -3; dx <= 6; ++dx)
        for (int dy = -8; dy <= 0; ++dy) EXPECT_FALSE(Blocked(dx, 100 + dy)) << dx << "," << dy;
}

// Returns the empty cells reachable from the spawn (4-connected), marking 1.
std::vector<uint8_t> FloodFromSpawn(const Rgba& level, bool& reachedBorder) {
    std::vector<uint8_t> seen(level.pixels.size(), 0);
    int sx = (level.width - 1) / 2, sy = (level.height - 1) / 2 + 100;
    std::deque<std::pair<int, int>> todo{{sx, sy}};
    seen[static_cast<size_t>(sy) * level.width + sx] = 1;
    reachedBorder = false;
    while (!todo.empty()) {
        auto [x, y] = todo.front();
        todo.pop_front();
        if (x == 0 || y == 0 || x == level.width - 1 || y == level.height - 1) reachedBorder = true;
        const int step[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
        for (const auto& s : step) {
            int nx = x + s[0], ny = y + s[1];
            if (nx < 0 || ny < 0 || nx >= level.width || ny >= level.height) continue;
            size_t k = static_cast<size_t>(ny) * level.width + nx;
            if (seen[k] || level.pixels[k] != 0) continue;
            seen[k] = 1;
            todo.emplace_back(nx, ny);
        }
    }
    return seen;
}

TEST_F(Level, IsAClosedWorldAroundTheSpawn) {
    ASSERT_EQ(level.At((level.width - 1) / 2, (level.height - 1) / 2 + 100), 0u);
    bool reachedBorder = true;
    std::vector<uint8_t> open = FloodFromSpawn(level, reachedBorder);
    EXPECT_FALSE(reachedBorder);
    size_t count = std::count(open.begin(), open.end(), 1);
    EXPECT_GT(count, level.pixels.size() / 4) << "the open world is only a pocket";
}

// Counts the places where a player standing on the floor meets a rise of
// exactly `rise` pixels (either direction) with room to stand on top of it.
int CountRises(int rise, const Rgba& level, const Rgba& player, bool (*blocked)(int, int),
               int (*feetRow)(int)) {
    int found = 0;
    int cx = (level.width - 1) / 2, cy = (level.height - 1) / 2;
    int reachRight = (player.width - 1) - (player.width - 1) / 2 + 1;
    int reachLeft = -(player.width - 1) / 2 - 1;
    auto solid = [&](int ix, int iy) {
        return ix >= 0 && iy >= 0 && ix < level.width && iy < level.height && level.At(ix, iy) != 0;
    };
    for (int x = -cx + 8; x < level.width - cx - 8; ++x) {
        for (int y = -cy + 20; y < level.height - cy - 20; ++y) {
            // Standing at (x, y): free, and resting on something. The row
            // under the feet is checked first as a cheap filter.
            int feet = feetRow(y);
            bool ground = false;
            for (int k = reachLeft + 1; k < reachRight && !ground; ++k)
                ground = solid(x + cx + k, feet + 1);
            if (!ground || solid(x + cx, feet)) continue;
            if (blocked(x, y) || !blocked(x, y + 1)) continue;
            for (int dir : {-1, 1}) {
                // The column just beyond the mask's edge rises by `rise`...
                int edge = x + cx + (dir > 0 ? reachRight : reachLeft);
                bool rises = !solid(edge, feet - rise);
                for (int k = 0; k < rise; ++k) rises = rises && solid(edge, feet - k);
                // ...and the player fits standing on top, one step further.
                if (rises && !blocked(x + dir, y - rise) && blocked(x + dir, y - rise + 1)) ++found;
            }
        }
    }
    return found;
}

TEST_F(Level, HasClimbableOnePixelStepsAndBlockingTwoPixelSteps) {
    EXPECT_GE(CountRises(1, level, player, Blocked, FeetRow), 10);
    EXPECT_GE(CountRises(2, level, player, Blocked, FeetRow), 1);
}

} // namespace
