// The pixel debris of Kill.
#pragma once
#include <cstddef>
#include <vector>

#include "Body.h"

extern std::vector<Body> DebrisList;

// Particles the list can hold, and particles one Kill can add.
constexpr size_t MaxDebris = 131072;
constexpr size_t MaxKillDebris = 65536;

// Start-up: empties the list and reserves room for MaxDebris particles, and
// makes the one-cell mask all particles share, so that Kill and the frame loop
// never allocate.
void InitDebris();
// Bursts the last displayed animation frame into one-pixel particles and puts
// the player back at the spawn point. A frame with more non-empty pixels than
// MaxKillDebris, or than the list has room for, gives the first of them in
// reading order (rows from the top, each from the frame's left edge) and no
// more; without InitDebris it gives none.
void KillPlayer();
// Applies gravity to every particle, moves and draws it; removes particles that
// came to rest, and those that can never land once they have passed the screen's
// edge on the side they move away to.
void UpdateDebris();
