// Which squares of a large sprite hold a texel that shows, so that a display
// at the sprite's own size can leave the wholly transparent ones out (most of
// a level's collision layer); platform only.
#pragma once
#include "common/PlatSpriteCommon.h"

#include <cstdint>

// Side of the squares, in texels.
constexpr int PlatTileSide = 32;

// The sprite was made anew: transparent throughout (tracked when large).
void PlatTilesMade(int sprite, const PlatSpriteRecord& s);
// Width x height RGBA texels were written into the sprite's top-left corner
// (a grabbed sprite is made anew first).
void PlatTilesWritten(int sprite, const PlatSpriteRecord& s, const uint8_t* rgba, int width,
                      int height);
// The sprite's texels are no longer known (grabbed, released).
void PlatTilesForget(int sprite);
void PlatTilesForgetAll();

// Displays the untransformed sprite at its own size at (x, y) as the pieces
// that can show, cut to the drawing limit; false, drawing nothing, when its
// squares are not known or the display is not such a one.
bool PlatTilesDisplay(int sprite, const PlatSpriteRecord& s, int x, int y, bool silhouette,
                      const uint8_t color[4]);
