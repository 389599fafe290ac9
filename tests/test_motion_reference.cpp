// Sub-stepped motion against the pass-by-pass reference: one-cell bodies,
// random small worlds, a body moved against itself, huge, astronomical and
// non-finite speeds, the cap on worked passes, and the repeated addition that
// skips passes which cannot meet anything.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "MotionTestSupport.h"

using namespace motion_test;

// One-cell bodies (the debris) take a probe of their own: random ones over
// random terrain, near its edges and far from it, must move as the passes do.
TEST(MoveBody, OneCellBodiesMatchPassByPass) {
    std::mt19937 rng(777);
    auto uniform = [&](float lo, float hi) {
        return std::uniform_real_distribution<float>(lo, hi)(rng);
    };
    for (int world = 0; world < 20; ++world) {
        const int w = 10 + static_cast<int>(rng() % 50), h = 10 + static_cast<int>(rng() % 30);
        std::vector<std::string> rows(h, std::string(w, '.'));
        for (int cy = 0; cy < h; ++cy)
            for (int cx = 0; cx < w; ++cx)
                if (static_cast<int>(rng() % 100) < 35 || cy == h - 1) rows[cy][cx] = '#';
        Body level = Terrain(rows);
        level.x = uniform(-5.0f, 5.0f);
        level.y = uniform(-5.0f, 5.0f);
        for (int trial = 0; trial < 100; ++trial) {
            Body dot;
            dot.mask = NewMask(1, 1, 1);
            const float reach = trial % 4 == 0 ? 400.0f : 3.0f;
            dot.x = uniform(-float(w), float(w));
            dot.y = uniform(-float(h), float(h));
            dot.vx = uniform(-reach, reach) * (trial % 6 == 0 ? 0.0f : 1.0f);
            dot.vy = uniform(-reach, reach);
            dot.bounceX = 0.5f;
            dot.bounceY = 0.2f;
            ExpectLikeReference(dot, level, false, 0,
                                "world " + std::to_string(world) + " dot " + std::to_string(trial));
        }
    }
}

// Random small worlds and bodies, including speeds far above the short-move
// limit, must give exactly the pass-by-pass result.
TEST(MoveBody, RandomMovesMatchPassByPass) {
    std::mt19937 rng(12345);
    auto uniform = [&](float lo, float hi) {
        return std::uniform_real_distribution<float>(lo, hi)(rng);
    };
    for (int world = 0; world < 40; ++world) {
        const int w = 20 + static_cast<int>(rng() % 60), h = 16 + static_cast<int>(rng() % 40);
        std::vector<std::string> rows(h, std::string(w, '.'));
        const int density = static_cast<int>(rng() % 30);
        for (int cy = 0; cy < h; ++cy)
            for (int cx = 0; cx < w; ++cx)
                if (static_cast<int>(rng() % 100) < density || cy > h - 4) rows[cy][cx] = '#';
        Body level = Terrain(rows);
        level.x = uniform(-20.0f, 20.0f);
        level.vx = uniform(-1.0f, 1.0f);
        for (int trial = 0; trial < 60; ++trial) {
            Body body;
            const int bw = 1 + static_cast<int>(rng() % 4), bh = 1 + static_cast<int>(rng() % 5);
            body.mask = NewMask(bw, bh, 1);
            if (trial % 5 == 0) SetMaskCell(body.mask, 0, 0, 0);
            const float reach = trial % 3 == 0 ? 3000.0f : 120.0f;
            body.x = uniform(-120.0f, 120.0f);
            body.y = uniform(-120.0f, 120.0f);
            body.vx = uniform(-reach, reach) * (trial % 7 == 0 ? 0.0f : 1.0f);
            body.vy = uniform(-reach, reach) * (trial % 11 == 0 ? 0.001f : 1.0f);
            if (trial % 4 == 1) { // from far away straight at the level
                body.x = uniform(2000.0f, 6000.0f) * (trial % 8 == 1 ? -1.0f : 1.0f);
                body.y = uniform(-3000.0f, 3000.0f);
                const float f = uniform(0.6f, 2.0f);
                body.vx = -body.x * f;
                body.vy = -body.y * f;
            }
            body.bounceX = uniform(0.0f, 1.2f);
            body.bounceY = uniform(0.0f, 1.0f);
            body.transferX = uniform(0.0f, 0.1f);
            body.transferY = uniform(0.0f, 0.1f);
            const std::string what =
                "world " + std::to_string(world) + " trial " + std::to_string(trial);
            ExpectLikeReference(body, level, true, 1, what + " climb");
            ExpectLikeReference(body, level, false, 0, what + " plain");
        }
    }
}

// A body moved against itself sees its own position change probe by probe.
TEST(MoveBody, AgainstItselfFollowsItsOwnPosition) {
    for (float v : {2.5f, 500.0f}) {
        Body body = Dot(3.0f, 4.0f, v, -v);
        body.transferX = 0.5f;
        Body got = body, want = body;
        const int32_t result = MoveBody(got, got, 1);
        EXPECT_EQ(result, ReferenceMove(want, want, true, 1)) << v;
        ExpectSameBody(got, want, "self " + std::to_string(v));
    }
}

// Speeds without bound must end quickly; where passes can be made one by one
// the result is that of the pass-by-pass move.
TEST(MoveBody, HugeSpeedsFarFromTheLevelMatchPassByPass) {
    Body level = Terrain(Floor);
    struct Case {
        float x, y, vx, vy;
    } cases[] = {
        {5.0f, 500.0f, 0.0f, 100000.5f},   // falling below the level
        {5.0f, 1e6f, 0.3f, 3000000.0f},    // far below, coarse float spacing
        {-3e4f, -50.0f, -250000.0f, 0.7f}, // running away to the left
        {5.0f, 0.001f, 0.0f, 200000.0f},   // falling through the level's floor row
        {-100.0f, 9.0f, 150000.0f, 0.0f},  // running along above the floor
    };
    for (const Case& c : cases) {
        Body body = Dot(c.x, c.y, c.vx, c.vy);
        body.bounceX = body.bounceY = 0.5f;
        ExpectLikeReference(body, level, true, 0, "vy " + std::to_string(c.vy));
        ExpectLikeReference(body, level, false, 0, "plain vy " + std::to_string(c.vy));
    }
}

TEST(MoveBody, HugeSpeedAgainstAWallMatchesPassByPass) {
    std::vector<std::string> rows(12, std::string(30, '.'));
    for (auto& row : rows) row[20] = '#';
    Body level = Terrain(rows);
    for (float vx : {300000.0f, -300000.0f}) {
        Body body = Dot(vx > 0 ? 19.0f : 21.0f, 6.0f, vx, 0.25f);
        body.bounceX = 1.1f;
        ExpectLikeReference(body, level, true, 1, "wall " + std::to_string(vx));
    }
}

TEST(MoveBody, AstronomicalAndNonFiniteSpeedsEndDefined) {
    std::vector<std::string> rows(12, std::string(30, '.'));
    for (auto& row : rows) row[20] = '#';
    rows[11] = std::string(30, '#');
    Body level = Terrain(rows);
    struct Case {
        float x, y, vx, vy;
        int32_t wantHitX, wantHitY; // -2: not pinned
    } cases[] = {
        {19.0f, 6.0f, 1e12f, 0.0f, 1, 0},     // pressed against the wall
        {19.0f, 10.0f, 1e12f, 1e11f, -2, -2}, // sub-steps of 466 pixels
        {5.0f, -1e9f, 0.0f, -1e20f, 0, 0},    // rising away forever
        {5.0f, 1e5f, 0.0f, 3e38f, 0, 0},      // falling away forever
        {5.0f, 1e5f, 0.0f, Inf, 0, 0},        {5.0f, 5.0f, Inf, 0.0f, -2, -2},
        {5.0f, 5.0f, -Inf, Inf, -2, -2},      {5.0f, 5.0f, NaN, 1.0f, -2, -2},
        {5.0f, 5.0f, 2.0f, NaN, -2, -2},      {NaN, 5.0f, 1e10f, 0.0f, -2, -2},
    };
    for (const Case& c : cases) {
        for (bool plain : {false, true}) {
            Body body = Dot(c.x, c.y, c.vx, c.vy);
            body.bounceX = 1.1f;
            const int32_t got = plain ? MoveBodyPlain(body, level) : MoveBody(body, level, 1);
            const std::string what = std::to_string(c.vx) + " " + std::to_string(c.vy);
            EXPECT_TRUE(got == 0 || got == 1) << what;
            EXPECT_TRUE(InRange(body.hitX, -1, 1) && InRange(body.hitY, -1, 1)) << what;
            if (c.wantHitX != -2) {
                EXPECT_EQ(body.hitX, c.wantHitX) << what;
                EXPECT_EQ(body.hitY, c.wantHitY) << what;
            }
            if (c.wantHitX == 1) {
                EXPECT_NEAR(body.x, 19.0f, 0.01f) << what;
            }
            if (c.wantHitX == 0 && c.wantHitY == 0) {
                EXPECT_EQ(Bits(body.vy), Bits(c.vy)) << what;
            }
        }
    }
}

// A body pressed into a tall wall while its slow axis still creeps forward
// needs every pass worked; past MaxWorkedPasses the rest are dropped.
TEST(MoveBody, WorkedPassesAreCapped) {
    std::vector<std::string> rows(41, std::string(12, '.'));
    for (auto& row : rows) row[6] = '#';
    Body level = Terrain(rows);
    level.y = 0.0f; // rows -20 .. 20
    Body body = Dot(5.0f, 0.001f, 3000000.0f, 0.4f);
    ExpectLikeReference(body, level, false, 0, "capped", MaxWorkedPasses);
    Body uncapped = body, other = level, capped = body;
    ReferenceMove(uncapped, other, false, 0);
    MoveBodyPlain(capped, level);
    EXPECT_NE(Bits(capped.y), Bits(uncapped.y)); // the cap is really reached
}

TEST(RepeatAdd, MatchesAdditionsOneByOne) {
    std::mt19937 rng(777);
    auto brute = [](float x, float s, int64_t count) {
        for (int64_t i = 0; i < count; ++i) x = x + s;
        return x;
    };
    std::vector<float> starts = {0.0f,   -0.0f,   1.0f,       -5.0f,  16777200.0f,
                                 1e-40f, -1e-38f, 0x1p-126f,  1e30f,  -3.3e38f,
                                 100.0f, 0.001f,  8388607.5f, -0.75f, 2147483648.0f};
    for (int i = 0; i < 200; ++i) {
        const int e = static_cast<int>(rng() % 80) - 40;
        starts.push_back(std::ldexp(std::uniform_real_distribution<float>(-1, 1)(rng), e));
    }
    for (float x : starts) {
        for (int t = 0; t < 12; ++t) {
            float s;
            const float ulp = std::fabs(std::nextafter(x, Inf) - x);
            switch (t % 4) {
            case 0: // an exact tie or near tie of the spacing
                s = ulp * (static_cast<float>(rng() % 9) + 0.5f) * (rng() % 2 ? 1.0f : -1.0f);
                break;
            case 1:
                s = std::uniform_real_distribution<float>(-1.0f, 1.0f)(rng);
                break;
            case 2:
                s = std::ldexp(1.0f, static_cast<int>(rng() % 60) - 40);
                break;
            default:
                s = -std::uniform_real_distribution<float>(0.0f, 3000.0f)(rng);
                break;
            }
            const int64_t count = static_cast<int64_t>(rng() % 20000);
            EXPECT_EQ(Bits(RepeatAdd(x, s, count)), Bits(brute(x, s, count)))
                << x << " + " << s << " x " << count;
        }
    }
    EXPECT_EQ(Bits(RepeatAdd(3.0f, 0.1f, 30000000)), Bits(brute(3.0f, 0.1f, 30000000)));
    EXPECT_EQ(Bits(RepeatAdd(-200.0f, 0.37f, 3000000)), Bits(brute(-200.0f, 0.37f, 3000000)));
    EXPECT_EQ(Bits(RepeatAdd(1.0f, Inf, 5)), Bits(Inf));
    EXPECT_TRUE(std::isnan(RepeatAdd(-Inf, Inf, 5)));
    EXPECT_EQ(Bits(RepeatAdd(7.0f, 1.0f, 0)), Bits(7.0f));
    // Steps below half the spacing never move x, however many there are.
    EXPECT_EQ(Bits(RepeatAdd(1e8f, 1.0f, int64_t{1} << 40)), Bits(1e8f));
}
