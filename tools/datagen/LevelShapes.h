// The level's shape and the drawing helpers its two pictures share.
#pragma once
#include "DataGen.h"

#include <cstdint>
#include <vector>

namespace levelgen {

// Image position of the world's (0, 0).
constexpr int CentreX = (LevelWidth - 1) / 2;
constexpr int CentreY = (LevelHeight - 1) / 2;

// Returns a value in [0, 1) for the integer pair and seed.
float Hash01(int x, int y, uint32_t seed);
// Returns the solid cells of the level: 1 solid, 0 empty, row by row.
std::vector<uint8_t> BuildSolid();
// Returns whether the cell at image position (ix, iy) is solid; outside counts
// as solid so the border reads as rock.
bool Solid(const std::vector<uint8_t>& solid, int ix, int iy);
// Returns a or b by ordered dither: b's share is t.
uint32_t Dither(uint32_t a, uint32_t b, float t, int x, int y);

} // namespace levelgen
