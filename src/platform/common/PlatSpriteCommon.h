// Sprite and screen bookkeeping shared by the rendering back-ends; platform only.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

constexpr int PlatSpriteMaxNumber = 4096;
// Larger sprites or screens are refused rather than allocated.
constexpr int PlatSpriteMaxSide = 16384;

struct PlatSpriteRecord {
    bool exists = false;
    int width = 0; // the whole sprite, in sprite pixels
    int height = 0;
    int flags = 0;
    uint32_t colorKey = 0; // key in force when the sprite was made
    int clipX = 0;
    int clipY = 0;
    int clipWidth = 0;
    int clipHeight = 0;
    bool transformed = false;
    float corners[8] = {};
    int displayWidth = -1; // -1: the clip size
    int displayHeight = -1;
    // The texel of a one-texel sprite made from an image (RGBA bytes, colour
    // key applied), which lets its displays skip the quad; unknown otherwise.
    bool texelKnown = false;
    uint8_t texel[4] = {};
};

struct PlatScreenState {
    bool open = false;
    int window = 0;
    int width = 0; // logical size, never negative
    int height = 0;
    int quality = 0;
    uint32_t colorKey = 0xFF00FF;
    uint32_t clearColor = 0; // last colour cleared to, shown by flips of an empty screen
    bool pacing = true;
    // False while the window is minimised or hidden: nothing could be seen,
    // so nothing is drawn or presented and the timer alone paces the steps.
    bool shown = true;
    // Drawing may leave out what falls outside [limitX0, limitX1) x
    // [limitY0, limitY1): the caller will not show it. Unset, the whole screen.
    bool limited = false;
    int limitX0 = 0, limitY0 = 0, limitX1 = 0, limitY1 = 0;
    // Presents keep a copy of their picture to be read back (a pass over the
    // window that only tests and screenshots want).
    bool keepPresented = false;
};

extern PlatScreenState PlatScreen;
// Draw submissions the back-end has made to its renderer (for tests).
extern int64_t PlatDrawCalls;

// A quad ready to rasterise: corners in drawing order, always turning
// clockwise on screen (y downward), with texture coordinates from 0 to 1 over
// the whole sprite, v = 0 at its top row.
struct PlatQuad {
    float x[4];
    float y[4];
    float u[4];
    float v[4];
};

// Every sprite's record, indexed by number, grown on demand.
extern std::vector<PlatSpriteRecord> PlatSpriteRecordList;
// The record of a valid, existing sprite number, or null. Inline: every
// display looks its sprite up.
inline PlatSpriteRecord* PlatSpriteFind(int sprite) {
    if (sprite < 1 || static_cast<size_t>(sprite) >= PlatSpriteRecordList.size()) return nullptr;
    PlatSpriteRecord* s = &PlatSpriteRecordList[static_cast<size_t>(sprite)];
    return s->exists ? s : nullptr;
}
// The record slot of a valid number (existing or not), or null.
PlatSpriteRecord* PlatSpriteSlot(int sprite);
// Makes the slot an unclipped, untransformed width x height sprite; false for
// a bad number or size (the slot is then left empty).
bool PlatSpriteRecordMake(int sprite, int width, int height, int flags);
// Empties every slot.
void PlatSpriteRecordsClear();

// Cuts the span [start, start + length) to [0, size): its new start and length
// (0 when nothing is left).
void PlatCutSpan(int start, int length, int size, int* outStart, int* outLength);

// Corners of a display of `s` at (x, y); false when it would cover nothing.
// A mirrored quad is turned into an unmirrored one with mirrored texture
// coordinates, so rasterisers that mishandle reversed corners draw it right.
bool PlatSpriteQuadAt(const PlatSpriteRecord& s, int x, int y, PlatQuad* quad);
// Whether the quad is an upright rectangle whose u runs along x and v along y.
bool PlatQuadIsRectangle(const PlatQuad& quad);

// Screen pixels x .. x + length - 1 of row y, showing texels texelX,
// texelX + step, ... of texel row texelY (step is 1 or -1).
struct PlatTexelRun {
    int x, y, length;
    int texelX, texelY;
    int step;
};

// The pixels of `quad` inside a screenWidth x screenHeight screen, each with
// the texel of a texWidth x texHeight texture that its centre samples
// (nearest, clamped to the edge), as the hardware rasterisers fill and sample
// them; in rows of runs. `runs` is emptied first.
void PlatQuadTexelRuns(const PlatQuad& quad, int texWidth, int texHeight, int screenWidth,
                       int screenHeight, std::vector<PlatTexelRun>* runs);

// Colour of a 0x00BBGGRR value as bytes.
inline uint8_t PlatRed(uint32_t c) {
    return static_cast<uint8_t>(c & 0xFF);
}
inline uint8_t PlatGreen(uint32_t c) {
    return static_cast<uint8_t>((c >> 8) & 0xFF);
}
inline uint8_t PlatBlue(uint32_t c) {
    return static_cast<uint8_t>((c >> 16) & 0xFF);
}
