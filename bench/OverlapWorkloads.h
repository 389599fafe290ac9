// The four overlap workloads that vrem_bench times and that the comparison with
// pygame (overlap_vs_pygame.sh) times on both sides: masks and placements made
// from a fixed seed, so every build and run sees the same ones.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "Body.h"

namespace overlap_workloads {

// Fixed-seed generator whose sequence does not depend on the standard library.
struct Rng {
    uint64_t state;
    // The next 64 random bits (splitmix64).
    uint64_t Next() {
        uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // A number in lo..hi, both included (hi - lo below 2^32).
    int32_t Pick(int32_t lo, int32_t hi) {
        return lo + static_cast<int32_t>(Next() % static_cast<uint64_t>(int64_t{hi} - lo + 1));
    }
};

// Centre positions of the scanned mask a and the looked-up mask b.
struct Placement {
    int32_t ax, ay, bx, by;
};

struct Workload {
    std::string name;
    std::string aName, bName; // which masks, for the files the comparison reads
    const Body* a;
    const Body* b;
    std::vector<Placement> placements;
};

constexpr int32_t LevelW = 1600, LevelH = 900;
constexpr int32_t CeilingRows = 20, WallColumns = 24;
// World position of level cell (0, 0) with the level standing at (0, 0).
constexpr int32_t LevelLeft = -(LevelW - 1) / 2, LevelTop = -(LevelH - 1) / 2;

// Row of the floor's top cell in each level column: steps of 1 to 8 rows every
// 20 to 80 columns around row 680.
inline const std::vector<int32_t>& FloorTop() {
    static const std::vector<int32_t> top = [] {
        std::vector<int32_t> rows(LevelW);
        Rng rng{17};
        int32_t row = 680;
        for (int32_t cx = 0; cx < LevelW;) {
            const int32_t run = rng.Pick(20, 80);
            for (int32_t i = 0; i < run && cx < LevelW; ++i) rows[cx++] = row;
            row += rng.Pick(1, 8) * (rng.Pick(0, 1) == 0 ? -1 : 1);
            row = row < 620 ? 620 : row > 740 ? 740 : row;
        }
        return rows;
    }();
    return top;
}

// The level: a ceiling, two walls, the stepped floor down to the bottom and a
// dozen platforms; about 30 % solid.
inline const Body& Level() {
    static const Body level = [] {
        Body b;
        b.mask = NewMask(LevelW, LevelH);
        const std::vector<int32_t>& floor = FloorTop();
        for (int32_t cy = 0; cy < LevelH; ++cy)
            for (int32_t cx = 0; cx < LevelW; ++cx) {
                const bool solid = cy < CeilingRows || cx < WallColumns ||
                                   cx >= LevelW - WallColumns || cy >= floor[cx];
                if (solid) SetMaskCell(b.mask, cx, cy, 1);
            }
        Rng rng{23};
        for (int32_t i = 0; i < 12; ++i) {
            const int32_t w = rng.Pick(60, 200), h = rng.Pick(8, 16);
            const int32_t x0 = rng.Pick(WallColumns + 40, LevelW - WallColumns - 40 - w);
            const int32_t y0 = rng.Pick(120, 560);
            for (int32_t cy = y0; cy < y0 + h; ++cy)
                for (int32_t cx = x0; cx < x0 + w; ++cx) SetMaskCell(b.mask, cx, cy, 1);
        }
        return b;
    }();
    return level;
}

inline const Body& Player() {
    static const Body player = [] {
        Body b;
        b.mask = NewMask(12, 24, 1);
        return b;
    }();
    return player;
}

inline const Body& Dot() {
    static const Body dot = [] {
        Body b;
        b.mask = NewMask(1, 1, 1);
        return b;
    }();
    return dot;
}

// A disc of radius 8 in a 16 x 16 mask, like an orb.
inline const Body& Disc() {
    static const Body disc = [] {
        Body b;
        b.mask = NewMask(16, 16);
        for (int32_t cy = 0; cy < 16; ++cy)
            for (int32_t cx = 0; cx < 16; ++cx)
                if ((2 * cx - 15) * (2 * cx - 15) + (2 * cy - 15) * (2 * cy - 15) <= 256)
                    SetMaskCell(b.mask, cx, cy, 1);
        return b;
    }();
    return disc;
}

// 32 x 32 with every cell solid at even odds.
inline const Body& Noise() {
    static const Body noise = [] {
        Body b;
        b.mask = NewMask(32, 32);
        Rng rng{31};
        for (int32_t cy = 0; cy < 32; ++cy)
            for (int32_t cx = 0; cx < 32; ++cx)
                if (rng.Next() >> 63) SetMaskCell(b.mask, cx, cy, 1);
        return b;
    }();
    return noise;
}

// The player over the floor: half with its feet 1 to 4 rows into the floor's
// highest cell under it, half with its feet 1 to 8 rows above that cell.
inline std::vector<Placement> PlayerOverFloor(int32_t count) {
    const std::vector<int32_t>& floor = FloorTop();
    Rng rng{41};
    std::vector<Placement> spots;
    for (int32_t i = 0; i < count; ++i) {
        const int32_t x0 = rng.Pick(WallColumns, LevelW - WallColumns - 12);
        int32_t top = LevelH;
        for (int32_t cx = x0; cx < x0 + 12; ++cx) top = floor[cx] < top ? floor[cx] : top;
        const int32_t feet = i % 2 == 0 ? top + rng.Pick(0, 3) : top - rng.Pick(1, 8);
        const int32_t y0 = feet - 23;
        spots.push_back({LevelLeft + x0 + 5, LevelTop + y0 + 11, 0, 0});
    }
    return spots;
}

// One cell anywhere on the level.
inline std::vector<Placement> DotAnywhere(int32_t count) {
    Rng rng{43};
    std::vector<Placement> spots;
    for (int32_t i = 0; i < count; ++i)
        spots.push_back(
            {LevelLeft + rng.Pick(0, LevelW - 1), LevelTop + rng.Pick(0, LevelH - 1), 0, 0});
    return spots;
}

// The disc within 60 pixels of the player at (0, 0) on each axis.
inline std::vector<Placement> DiscNearPlayer(int32_t count) {
    Rng rng{47};
    std::vector<Placement> spots;
    for (int32_t i = 0; i < count; ++i)
        spots.push_back({rng.Pick(-60, 60), rng.Pick(-60, 60), 0, 0});
    return spots;
}

// The noise mask over the level and up to 40 pixels beyond each of its edges.
inline std::vector<Placement> NoiseOverLevel(int32_t count) {
    Rng rng{53};
    std::vector<Placement> spots;
    for (int32_t i = 0; i < count; ++i)
        spots.push_back(
            {LevelLeft + rng.Pick(-40, LevelW + 39), LevelTop + rng.Pick(-40, LevelH + 39), 0, 0});
    return spots;
}

// All four, in the order of the comparison's table.
inline const std::vector<Workload>& All() {
    static const std::vector<Workload> all = [] {
        std::vector<Workload> list;
        list.push_back(
            {"player_floor", "player", "level", &Player(), &Level(), PlayerOverFloor(100000)});
        list.push_back(
            {"noise32_level", "noise32", "level", &Noise(), &Level(), NoiseOverLevel(100000)});
        list.push_back({"dot_level", "dot", "level", &Dot(), &Level(), DotAnywhere(1000000)});
        list.push_back(
            {"disc_player", "disc", "player", &Disc(), &Player(), DiscNearPlayer(1000000)});
        return list;
    }();
    return all;
}

} // namespace overlap_workloads
