// Kill within the debris budget: a frame with more pixels than one Kill may
// burst gives the first of them, a full list takes no more, and neither Kill
// nor the debris update allocates, so that no allocation can fail in the
// frame loop. Every operator new of this program is counted.
#include <atomic>
#include <cstdlib>
#include <new>

#include "GameplayTestSupport.h"

namespace {
std::atomic<int64_t> NewCalls{0};
} // namespace

// Kept out of line: inlined, the compiler would pair the standard operator new
// with this free and warn of a mismatch.
[[gnu::noinline]] void* operator new(size_t size) {
    NewCalls++;
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
[[gnu::noinline]] void operator delete(void* p) noexcept {
    std::free(p);
}
[[gnu::noinline]] void operator delete(void* p, size_t) noexcept {
    std::free(p);
}

using namespace gameplay_test;

namespace {

class KillBudget : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetGame();
        MakeImage(ImagePixel, 1, 1, [](int, int) { return Px{255, 255, 255, 255}; });
        OpenScreen(64, 48);
        Present();
        // A floor far below, so that nothing lands during the test.
        LevelBody.mask = MakeLevelMask(41, 41, [](int, int cy) { return cy == 40; });
        PlayerSpawn.y = 100.0f;
        PlayerSprite = ImagePlayerStand;
        AnimFrame = 0;
        Facing = 1;
    }
    // An opaque `side` x `side` sheet whose pixel (x, y) has red x % 256,
    // green y % 256 and blue x / 256 + 16 * (y / 256).
    static void Sheet(int side) {
        MakeImage(ImagePlayerStand, side, side, [](int x, int y) {
            return Px{static_cast<uint8_t>(x % 256), static_cast<uint8_t>(y % 256),
                      static_cast<uint8_t>(x / 256 + 16 * (y / 256)), 255};
        });
    }
    static uint32_t ColorOf(int x, int y) {
        return static_cast<uint32_t>(x % 256 | (y % 256) << 8 | (x / 256 + 16 * (y / 256)) << 16);
    }
};

TEST_F(KillBudget, AFrameOverTheBudgetGivesItsFirstPixelsInReadingOrder) {
    const int side = 300; // 90 000 pixels, more than one Kill may burst
    Sheet(side);
    PlayerBody.x = 10.0f;
    PlayerBody.y = 5.0f;
    KillPlayer();
    ASSERT_EQ(DebrisList.size(), MaxKillDebris);
    for (size_t i : {size_t{0}, size_t{299}, size_t{300}, MaxKillDebris / 2, MaxKillDebris - 1}) {
        const int x = static_cast<int>(i % side), y = static_cast<int>(i / side);
        SCOPED_TRACE(i);
        EXPECT_EQ(static_cast<uint32_t>(DebrisList[i].color), ColorOf(x, y));
        EXPECT_EQ(DebrisList[i].x, (10.0f - 150.0f) + static_cast<float>(x));
        EXPECT_EQ(DebrisList[i].y, (5.0f - 150.0f) + static_cast<float>(y));
    }
    EXPECT_EQ(PlayerBody.y, 100.0f) << "the player respawns";
}

TEST_F(KillBudget, AFullListTakesNoMoreAndTheRoomLeftIsFilled) {
    Sheet(8);
    Body particle;
    particle.mask = NewMask(1, 1, 1);
    while (DebrisList.size() < MaxDebris - 10) DebrisList.push_back(particle);
    KillPlayer();
    EXPECT_EQ(DebrisList.size(), MaxDebris);
    EXPECT_EQ(static_cast<uint32_t>(DebrisList.back().color), ColorOf(1, 1));
    PlayerBody.y = -50.0f;
    KillPlayer();
    EXPECT_EQ(DebrisList.size(), MaxDebris);
    EXPECT_EQ(PlayerBody.y, 100.0f) << "the player respawns";
}

TEST_F(KillBudget, KillAndTheDebrisUpdateAllocateNothing) {
    Sheet(300);
    const Body* storage = DebrisList.data();
    // The back-end makes a sprite's silhouette texture at its first
    // silhouette drawing, once per screen.
    KillPlayer();
    UpdateDebris();
    const int64_t before = NewCalls.load();
    for (int frame = 0; frame < 5; frame++) {
        KillPlayer();
        UpdateDebris();
    }
    EXPECT_EQ(NewCalls.load() - before, 0);
    EXPECT_GT(DebrisList.size(), MaxKillDebris);
    EXPECT_EQ(DebrisList.data(), storage);
    EXPECT_EQ(DebrisList.capacity(), MaxDebris);
}

} // namespace
