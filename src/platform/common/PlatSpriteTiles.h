// Which squares of a large sprite are wholly transparent or wholly opaque, so
// that a display at the sprite's own size can leave the transparent ones out
// (half a level's collision layer) and draw the opaque ones without blending
// (its colour layer); platform only.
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
// The sprite was grabbed from the back buffer, which is opaque throughout.
void PlatTilesGrabbed(int sprite, const PlatSpriteRecord& s);
// The sprite's texels are no longer known (released, a failed grab).
void PlatTilesForget(int sprite);
void PlatTilesForgetAll();

// Whether every texel of the sprite is known to be opaque (a large one made
// from an opaque picture, or any grab).
bool PlatTilesAllOpaque(int sprite);

// Displays the untransformed sprite at its own size at (x, y) as the pieces
// that can show, cut to the drawing limit; false, drawing nothing, when its
// squares are not known or the display is not such a one. The display is
// held back until PlatTilesFlush or the next such display, whose opaque
// squares spare it what they cover.
bool PlatTilesDisplay(int sprite, const PlatSpriteRecord& s, int x, int y, bool silhouette,
                      const uint8_t color[4]);
// Draws a display held back; every other operation on the screen, its
// sprites or its settings calls it first.
void PlatTilesFlush();
