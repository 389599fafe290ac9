// The rendering back-end contract. PlatformSprite.h is implemented once, in
// common/PlatSpriteScreen.cpp and common/PlatSpriteRecords.cpp: sprite numbers
// and records, clip, corner transform and display size, quad geometry, colour
// keying, the grab rectangle, flip pacing and the order of set-up and
// teardown. Each back-end (gl/, sdl2d/, d3d9/) implements exactly the
// operations below and, of PlatformSprite.h, only PlatSpriteBackfaceCulling,
// whose effect is the back-end's own; the shared code never knows which
// back-end is linked. A back-end only ever sees valid sprite numbers,
// records that exist, non-empty rectangles and quads that cover something.
// How to add one: README.md in this folder.
#pragma once
#include "common/PlatSpriteCommon.h"

#include <cstdint>
#include <vector>

// Starts what the back-end needs before the game window opens (the video
// service, the kind of window it draws into).
void PlatBackendInit();

// The screen was opened anew (PlatScreen holds window, size and settings; every
// sprite is already gone): makes a back buffer of PlatScreen.width x
// PlatScreen.height, stretched over the window's inner area, cleared to
// PlatScreen.clearColor. A size of 0 leaves a screen without pixels whose
// flips show the clear colour.
void PlatBackendOpenScreen();

// Makes the texture of an existing sprite record: its width x height, fully
// transparent.
void PlatBackendCreateSprite(int sprite, const PlatSpriteRecord& s);

// Writes width x height RGBA pixels (rows top to bottom, colour key already
// applied, width <= s.width, height <= s.height) into the sprite's top-left
// corner, replacing a grabbed texture with a made one first.
void PlatBackendUploadSprite(int sprite, const PlatSpriteRecord& s, const uint8_t* rgba, int width,
                             int height);

// Copies the back buffer's rectangle (x, y, s.width, s.height), inside the
// screen and as drawn so far in this frame, into the sprite, reusing its
// texture when that has the size needed.
void PlatBackendGrabSprite(int sprite, const PlatSpriteRecord& s, int x, int y);

// Releases one sprite's texture (also one that was never made).
void PlatBackendReleaseSprite(int sprite);
// Releases every sprite's texture.
void PlatBackendReleaseSprites();

// Draws `quad` of the sprite's texture into the back buffer with nearest or
// smoothed sampling as PlatScreen.quality says, blended by alpha. A
// silhouette replaces every texel's colour by `color` (red, green, blue) and
// multiplies its alpha by color[3] / 255; otherwise `color` is white.
// `opaque`: every texel the quad shows is opaque and color[3] is 255, so
// blending would change nothing and may be left off.
void PlatBackendDrawQuad(int sprite, const PlatSpriteRecord& s, const PlatQuad& quad,
                         bool silhouette, const uint8_t color[4], bool opaque);

// Draws one pixel of the logical screen, (x, y) inside it, in an opaque
// 0x00BBGGRR colour: what a display of a one-texel opaque sprite there draws,
// for the thousands of one-pixel debris particles of a frame.
void PlatBackendDrawPixel(int x, int y, uint32_t color);

// Shows the back buffer stretched over the window; keeps a copy of the
// picture for PlatBackendReadPresented only while PlatScreen.keepPresented.
void PlatBackendPresent();

// Fills the back buffer with a 0x00BBGGRR colour, within the limit when
// PlatScreen.limited.
void PlatBackendClear(uint32_t color);

// PlatScreen's drawing limit changed: later draws and clears may stop at it
// (a scissor or clip rectangle). What is pending is drawn under the old one.
// A new screen starts unlimited; while the limit is empty, no draw or clear
// reaches the back-end.
void PlatBackendLimitDrawing();

// Asks presents to wait for `interval` retraces (0: not to wait), as far as
// the system can; PlatBackendOpenScreen asks for PlatPaceWantedInterval().
void PlatBackendApplyPacing(int interval);

// The picture last presented in the window, as 0xAABBGGRR pixels; false
// when that present kept no copy.
bool PlatBackendReadPresented(std::vector<uint32_t>* pixels, int* width, int* height);

// Releases the screen and everything made for it, then the video service.
void PlatBackendEnd();
