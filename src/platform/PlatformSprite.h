// The sprite screen: a back buffer shown stretched over a window, and numbered
// sprites made from images. The shared sprite code implements all of it on
// top of the rendering back-end linked into the program (common/
// PlatSpriteBackend.h lists what a back-end provides).
#pragma once
#include <cstdint>
#include <vector>

constexpr int PlatSpriteAlphaFlag = 1; // transparency from the sprite's own alpha

// Prepares the back-end; call before the window opens (it may need its own
// kind of window).
void PlatSpriteInit();
// Opens a width x height back buffer in `window`, stretched over its whole
// inner area (also after later size changes), flip synchronised with the
// vertical retrace. Releases the previous screen and all its sprites first.
void PlatScreenOpen(int window, int width, int height);
int PlatScreenWidth();
int PlatScreenHeight();
// 0 = nearest neighbour for every later draw.
void PlatSpriteQuality(int quality);
// 0 = quads draw whatever the order of their corners. Each back-end applies
// it its own way (a render state, or nothing where culling is never on).
void PlatSpriteBackfaceCulling(int enabled);
// Colour treated as transparent in sprites made later without the alpha flag.
void PlatSpriteColorKey(uint32_t color);

// An empty width x height sprite.
void PlatSpriteCreate(int sprite, int width, int height, int flags);
// Copies image `image`'s colour and alpha into the sprite at (0, 0).
void PlatSpriteDrawImage(int sprite, int image);
bool PlatSpriteExists(int sprite);
// Size of the current clip rectangle (the whole sprite when not clipped).
int PlatSpriteWidth(int sprite);
int PlatSpriteHeight(int sprite);
// Later displays show only this rectangle, cut to the sprite's bounds;
// (-1, -1, -1, -1) is the whole sprite. Discards the corner transform.
void PlatSpriteClip(int sprite, int x, int y, int width, int height);
// Corner offsets from the display position, as x, y pairs for the texture's
// top-left, top-right, bottom-right and bottom-left; lasts until the next clip.
void PlatSpriteTransform(int sprite, const float corners[8]);
// Size later displays are scaled to; (-1, -1) is the clip size.
void PlatSpriteDisplaySize(int sprite, int width, int height);
// Copies a back-buffer rectangle, as drawn so far in this frame, into the
// sprite, making or replacing it as needed.
void PlatSpriteGrab(int sprite, int x, int y, int width, int height);
// Draws the sprite with its colours and alpha, top-left at (x, y).
void PlatSpriteDisplay(int sprite, int x, int y);
// Draws the sprite in one colour (red in the low byte), its alpha multiplied by
// opacity / 255.
void PlatSpriteDisplaySilhouette(int sprite, int x, int y, int opacity, uint32_t color);

// Shows the back buffer, then waits until the next step of the game is due
// (60 a second on every display); shows nothing while the window is
// minimised or hidden.
void PlatScreenFlip();
// Fills the back buffer with a 0x00BBGGRR colour: within the drawing limit in
// force at the next draw, grab or flip, when the fill is carried out.
void PlatScreenClear(uint32_t color);
// Promises that nothing outside this rectangle of the screen will be shown
// until it changes, so later draws and clears may leave it out; cut to the
// screen. The whole screen lifts it; a newly opened screen has none.
void PlatScreenLimitDrawing(int x, int y, int width, int height);
// On: every later present keeps a copy of its picture for
// PlatScreenReadPresented, at the cost of a pass over the window (tests,
// screenshots). Off at start; it outlasts new screens.
void PlatScreenKeepPresented(bool on);
// Off: flips never wait (headless replays and benchmarks).
void PlatScreenSetPacing(bool on);
// The picture last presented in the window, as 0xAABBGGRR pixels; false
// unless that present kept it (PlatScreenKeepPresented).
bool PlatScreenReadPresented(std::vector<uint32_t>* pixels, int* width, int* height);
void PlatSpritesEnd();
void PlatScreenEnd();
