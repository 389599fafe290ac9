// What the motion tests share: bodies drawn as text, and the move made
// literally pass by pass to compare the real routine with.
#pragma once
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "ArrayCollision.h"
#include "Body.h"
#include "CollisionAPI.h"
#include "ConvenientMathMacros.h"
#include "SinglePrecisionFloat.h"

namespace motion_test {

inline const float Inf = std::numeric_limits<float>::infinity();
inline const float NaN = std::numeric_limits<float>::quiet_NaN();

// The tests compare floats by bit pattern, so 0 and -0 differ, and a NaN equals a NaN with the
// same bits.
inline uint32_t Bits(float f) {
    return std::bit_cast<uint32_t>(f);
}

// A body whose cell (cx, cy) lies on world pixel (cx, cy): '#' solid, '.' empty.
inline Body Terrain(const std::vector<std::string>& rows) {
    // All rows must be as long as the first. The body sits at the mask's centre cell, rounded
    // down: 41 columns and 11 rows give x = 20, y = 5.
    Body b;
    const int32_t w = static_cast<int32_t>(rows[0].size()), h = static_cast<int32_t>(rows.size());
    b.mask = NewMask(w, h);
    for (int32_t cy = 0; cy < h; ++cy)
        for (int32_t cx = 0; cx < w; ++cx)
            if (rows[cy][cx] == '#') SetMaskCell(b.mask, cx, cy, 1);
    b.x = static_cast<float>((w - 1) / 2);
    b.y = static_cast<float>((h - 1) / 2);
    return b;
}

inline Body Dot(float x, float y, float vx, float vy) {
    Body b;
    b.mask = NewMask(1, 1, 1);
    b.x = x;
    b.y = y;
    b.vx = vx;
    b.vy = vy;
    return b;
}

// The move made literally pass by pass, with a pass cap that defaults to none.
inline int32_t ReferenceMove(Body& body, Body& other, bool stepUp, int32_t transfer,
                             int64_t cap = std::numeric_limits<int64_t>::max()) {
    // The pass count comes from the larger speed component, and each pass moves 1/n of the speed.
    // With n = 3, vx = 3 and vy = -1.5 give sx = 1 and sy = -0.5. No speed means no pass, and hitX
    // and hitY stay untouched.
    const int32_t n = NearestInt(RoundUp(MaxF(std::fabs(body.vx), std::fabs(body.vy))));
    if (n == 0) return 0;
    const float sx = body.vx / static_cast<float>(n), sy = body.vy / static_cast<float>(n);
    // Starting one step back lets pass 0 test the starting position itself.
    body.x = body.x - sx;
    body.y = body.y - sy;
    bool fx = false, fy = false;
    // Passes run from 0 to n inclusive unless cap stops them first; fx and fy record a hit in any
    // pass, not just the last.
    for (int64_t pass = 0; pass <= n && pass < cap; ++pass) {
        body.x = body.x + sx;
        body.y = body.y + sy;
        if (MaskOverlap(body, NearestInt(body.x + SignF(sx)), NearestInt(body.y), other,
                        NearestInt(other.x), NearestInt(other.y))) {
            // A horizontal hit becomes a one-pixel climb when stepUp is set and the spot one row
            // up is free; otherwise the horizontal step is undone.
            if (stepUp &&
                !MaskOverlap(body, NearestInt(body.x + SignF(sx)), NearestInt(body.y - 1.0f), other,
                             NearestInt(other.x), NearestInt(other.y))) {
                body.y = body.y - 1.0f;
            } else {
                body.x = body.x - sx;
                fx = true;
            }
        }
        // The vertical probe uses the x left by the horizontal test, so a climb or undo earlier in
        // this pass shapes it.
        if (MaskOverlap(body, NearestInt(body.x), NearestInt(body.y + SignF(sy)), other,
                        NearestInt(other.x), NearestInt(other.y))) {
            body.y = body.y - sy;
            fy = true;
        }
    }
    body.x = body.x + sx;
    body.y = body.y + sy;
    if (fx) {
        // Transfer reads the body's speed before the bounce reverses it: vx = 4 with transferX =
        // 0.5 adds 2 to the other body's vx.
        if (transfer == 1) other.vx = other.vx + body.vx * body.transferX;
        // hitX holds the direction of travel, not that of the reflected speed.
        body.hitX = static_cast<int32_t>(SignF(sx));
        body.vx = (-body.vx) * body.bounceX;
    } else {
        body.hitX = 0;
    }
    if (fy) {
        if (transfer == 1) other.vy = other.vy + body.vy * body.transferY;
        body.hitY = static_cast<int32_t>(SignF(sy));
        body.vy = (-body.vy) * body.bounceY;
    } else {
        body.hitY = 0;
    }
    return fx || fy ? 1 : 0;
}

inline void ExpectSameBody(const Body& got, const Body& want, const std::string& what) {
    EXPECT_EQ(Bits(got.x), Bits(want.x)) << what << " x " << got.x << " vs " << want.x;
    EXPECT_EQ(Bits(got.y), Bits(want.y)) << what << " y " << got.y << " vs " << want.y;
    EXPECT_EQ(Bits(got.vx), Bits(want.vx)) << what << " vx";
    EXPECT_EQ(Bits(got.vy), Bits(want.vy)) << what << " vy";
    EXPECT_EQ(got.hitX, want.hitX) << what << " hitX";
    EXPECT_EQ(got.hitY, want.hitY) << what << " hitY";
}

// Runs the real routine and the reference on copies and compares everything.
inline void ExpectLikeReference(const Body& body, const Body& other, bool stepUp, int32_t transfer,
                                const std::string& what,
                                int64_t cap = std::numeric_limits<int64_t>::max()) {
    // Both routines start from identical copies. MoveBodyPlain takes no transfer argument while
    // the reference still gets one, and only the other body's speed is compared, since transfer is
    // all that changes it.
    Body gotBody = body, gotOther = other, wantBody = body, wantOther = other;
    const int32_t got =
        stepUp ? MoveBody(gotBody, gotOther, transfer) : MoveBodyPlain(gotBody, gotOther);
    const int32_t want = ReferenceMove(wantBody, wantOther, stepUp, transfer, cap);
    EXPECT_EQ(got, want) << what;
    ExpectSameBody(gotBody, wantBody, what);
    EXPECT_EQ(Bits(gotOther.vx), Bits(wantOther.vx)) << what << " other vx";
    EXPECT_EQ(Bits(gotOther.vy), Bits(wantOther.vy)) << what << " other vy";
}

// Empty 41 x 21 world with a floor in row 10 (columns 0..40).
inline const std::vector<std::string> Floor = {
    ".........................................", ".........................................",
    ".........................................", ".........................................",
    ".........................................", ".........................................",
    ".........................................", ".........................................",
    ".........................................", ".........................................",
    "#########################################",
};

} // namespace motion_test
