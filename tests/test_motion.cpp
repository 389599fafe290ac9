// Sub-stepped motion: the pinned outcomes of small moves, bit for bit: no
// motion, free fall, walls, ground, one-pixel climbs, ceilings, transfer and
// a body that starts overlapping. test_motion_reference.cpp compares long
// and random moves with the pass-by-pass reference.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "MotionTestSupport.h"

using namespace motion_test;

// Both paths must return 0 and leave everything unchanged, although the body starts inside the
// floor. That covers hit flags, bounce and transfer fields, and the other body's velocity. vy is
// -0.0f, so a negative zero counts as no motion.
TEST(MoveBody, ZeroVelocityChangesNothingEvenWhenOverlapping) {
    for (bool plain : {false, true}) {
        Body level = Terrain(Floor);
        Body body = Dot(3.7f, 10.0f, 0.0f, -0.0f); // inside the floor
        body.hitX = 1;
        body.hitY = -1;
        body.bounceX = 0.5f;
        body.transferX = body.transferY = 1.0f;
        level.vx = 0.25f;
        const Body before = body, levelBefore = level;
        EXPECT_EQ(plain ? MoveBodyPlain(body, level) : MoveBody(body, level, 1), 0);
        ExpectSameBody(body, before, "body");
        ExpectSameBody(level, levelBefore, "other");
    }
}

TEST(MoveBody, FreeFallEndsOneIncrementPastTheVelocity) {
    Body sky = Terrain({"....", "...."});
    Body body = Dot(1.0f, 0.0f, 0.0f, 2.5f);
    EXPECT_EQ(MoveBody(body, sky, 0), 0);
    // The increment here is 2.5 / 3 = 0.8333, so the body ends one increment past 2.5, at 3.3333;
    // Bits compares the exact float.
    EXPECT_EQ(Bits(body.y), Bits(3.3333333f)) << body.y;
    EXPECT_EQ(Bits(body.x), Bits(1.0f));
    EXPECT_EQ(body.hitY, 0);

    struct Case {
        float x, vx, want;
    } cases[] = {{10.0f, 3.0f, 14.0f}, {10.0f, 0.5f, 11.0f}, {10.0f, -3.0f, 6.0f}};
    for (const Case& c : cases) {
        Body dot = Dot(c.x, 0.0f, c.vx, 0.0f);
        EXPECT_EQ(MoveBodyPlain(dot, sky), 0);
        EXPECT_EQ(Bits(dot.x), Bits(c.want)) << c.vx;
    }
}

TEST(MoveBody, WallInColumn20StopsAtColumn19OnTheSecondCall) {
    // Column 20 solid in rows 9 and 10; the body runs along row 10.
    std::vector<std::string> rows(12, std::string(30, '.'));
    rows[9][20] = rows[10][20] = '#';
    Body level = Terrain(rows);
    Body body = Dot(15.0f, 10.0f, 3.0f, 0.0f);
    body.bounceX = 1.1f;
    // From 15 with vx 3 the body ends at 15 + 3 + 1 = 19, beside the wall, with no hit and its
    // speed kept.
    EXPECT_EQ(MoveBody(body, level, 0), 0);
    EXPECT_EQ(Bits(body.x), Bits(19.0f));
    EXPECT_EQ(body.hitX, 0);
    EXPECT_EQ(Bits(body.vx), Bits(3.0f));
    // Only the next call meets the wall: it returns 1, sets hitX to the direction of motion and
    // bounces vx to -3 × 1.1.
    EXPECT_EQ(MoveBody(body, level, 0), 1);
    EXPECT_EQ(Bits(body.x), Bits(19.0f));
    EXPECT_EQ(body.hitX, 1);
    EXPECT_EQ(Bits(body.vx), Bits(-3.0f * 1.1f));
    EXPECT_EQ(Bits(body.y), Bits(10.0f));
}

TEST(MoveBody, StandingOnTheGround) {
    Body level = Terrain(Floor);
    Body body = Dot(5.0f, 9.0f, 0.0f, 0.2f);
    body.bounceY = 0.5f;
    // Falling 0.2 onto the floor, the body stays at 9, reports a hit below and bounces to -0.2 ×
    // 0.5.
    EXPECT_EQ(MoveBody(body, level, 0), 1);
    EXPECT_EQ(Bits(body.y), Bits(9.0f));
    EXPECT_EQ(body.hitY, 1);
    EXPECT_EQ(Bits(body.vy), Bits(-0.2f * 0.5f));

    // Without vertical speed the vertical probe looks at the body's own pixel.
    Body still = Dot(5.0f, 9.0f, 0.5f, 0.0f);
    still.hitY = 1;
    // Its own pixel is free, so the old hitY is cleared, and x moves 0.5 plus one increment of
    // 0.5, reaching 6.
    EXPECT_EQ(MoveBody(still, level, 0), 0);
    EXPECT_EQ(still.hitY, 0);
    EXPECT_EQ(Bits(still.x), Bits(6.0f));
}

TEST(MoveBody, ClimbsOnePixelRisesOnly) {
    // Floor in row 10 up to column 19, then a rise of `rise` pixels.
    auto world = [](int rise) {
        std::vector<std::string> rows(12, std::string(40, '.'));
        for (int cx = 0; cx < 40; ++cx) rows[10][cx] = '#';
        for (int r = 1; r <= rise; ++r)
            for (int cx = 20; cx < 40; ++cx) rows[10 - r][cx] = '#';
        return Terrain(rows);
    };
    struct Case {
        int rise;
        bool plain;
        bool climbs;
    } cases[] = {{1, false, true}, {2, false, false}, {1, true, false}};
    for (const Case& c : cases) {
        Body level = world(c.rise);
        Body body = Dot(15.0f, 9.0f, 2.0f, 0.0f);
        bool blocked = false;
        for (int frame = 0; frame < 6; ++frame) {
            // Reset each frame because a blocked move changes vx.
            body.vx = 2.0f;
            c.plain ? MoveBodyPlain(body, level) : MoveBody(body, level, 0);
            blocked = blocked || body.hitX == 1;
        }
        const std::string what = "rise " + std::to_string(c.rise) + (c.plain ? " plain" : "");
        EXPECT_EQ(blocked, !c.climbs) << what;
        if (c.climbs) {
            EXPECT_EQ(Bits(body.y), Bits(8.0f)) << what;
            EXPECT_GT(body.x, 25.0f) << what;
        } else {
            EXPECT_EQ(Bits(body.y), Bits(9.0f)) << what;
            EXPECT_EQ(Bits(body.x), Bits(19.0f)) << what;
        }
    }
}

TEST(MoveBody, CeilingStopsUpwardMotion) {
    std::vector<std::string> rows(12, std::string(10, '.'));
    rows[2] = std::string(10, '#');
    Body level = Terrain(rows);
    Body body = Dot(4.0f, 5.0f, 0.0f, -3.0f);
    EXPECT_EQ(MoveBody(body, level, 0), 1);
    EXPECT_EQ(body.hitY, -1);
    // Row 2 is solid, so the body rising from 5 stops at 3, just under it.
    EXPECT_EQ(Bits(body.y), Bits(3.0f));
    EXPECT_EQ(Bits(body.vy), Bits(0.0f)); // bounceY 0: (-(-3)) * 0
}

TEST(MoveBody, TransferOnlyWithTransferOne) {
    std::vector<std::string> rows(6, std::string(12, '.'));
    for (auto& row : rows) row[8] = '#';
    rows[5] = std::string(12, '#');
    // Only MoveBody with transfer 1 changes the wall's velocity: vx becomes 0.25 + 2 × 0.5 = 1.25
    // and vy becomes 0.5 + 0.1 × 0.5. Transfer 0, 2 and -1, and the plain move, leave it at 0.25
    // and 0.5.
    struct Case {
        int32_t transfer;
        bool plain;
        float wantOtherVx, wantOtherVy;
    } cases[] = {{1, false, 1.25f, 0.5f + 0.1f * 0.5f},
                 {0, false, 0.25f, 0.5f},
                 {2, false, 0.25f, 0.5f},
                 {-1, false, 0.25f, 0.5f},
                 {1, true, 0.25f, 0.5f}};
    for (const Case& c : cases) {
        Body wall = Terrain(rows);
        wall.vx = 0.25f;
        wall.vy = 0.5f;
        Body body = Dot(6.0f, 4.0f, 2.0f, 0.1f);
        body.transferX = 0.5f;
        body.transferY = 0.5f;
        body.bounceX = 0.5f;
        const int32_t got = c.plain ? MoveBodyPlain(body, wall) : MoveBody(body, wall, c.transfer);
        const std::string what = "transfer " + std::to_string(c.transfer);
        EXPECT_EQ(got, 1) << what;
        EXPECT_EQ(body.hitX, 1) << what;
        EXPECT_EQ(body.hitY, 1) << what;
        // The body's own bounce is the same in every case: -2 × 0.5.
        EXPECT_EQ(Bits(body.vx), Bits(-2.0f * 0.5f)) << what;
        EXPECT_EQ(Bits(wall.vx), Bits(c.wantOtherVx)) << what;
        EXPECT_EQ(Bits(wall.vy), Bits(c.wantOtherVy)) << what;
    }
}

TEST(MoveBody, OverlapAtOwnPositionLiftsOrSetsTheHorizontalFlag) {
    // Solid cell under the body at (5, 10); with `roof` also (5, 9).
    for (bool roof : {false, true}) {
        std::vector<std::string> rows(14, std::string(10, '.'));
        rows[10][5] = '#';
        if (roof) rows[9][5] = '#';
        Body level = Terrain(rows);
        Body body = Dot(5.0f, 10.0f, 0.0f, 0.5f);
        body.hitX = 1;
        const int32_t got = MoveBody(body, level, 0);
        EXPECT_EQ(got, 1) << roof;
        EXPECT_EQ(body.hitX, 0) << roof; // zero increment: no direction
        if (roof) {
            // Blocked both ways; the vertical probe looks a whole pixel down, free.
            EXPECT_EQ(Bits(body.y), Bits(11.0f));
            EXPECT_EQ(body.hitY, 0);
        } else {
            // Lifted onto the cell, then standing on it.
            EXPECT_EQ(Bits(body.y), Bits(9.0f));
            EXPECT_EQ(body.hitY, 1);
        }
        Body wantBody = Dot(5.0f, 10.0f, 0.0f, 0.5f);
        wantBody.hitX = 1;
        // The same start must also give exactly the reference's result, with climbing on and
        // transfer 0.
        ExpectLikeReference(wantBody, level, true, 0, roof ? "roof" : "lift");
    }
}
