// Inner parts of the image service shared by its files.
#pragma once
#include "PlatThreads.h"

#include <cstddef>
#include <cstdint>

// True unless the compressed image data of the PNG in `data` inflates to more
// than its header allows. Inflates into a small scratch buffer and stops at
// one byte too many, so that the check costs no more than the real decode;
// libpng itself would inflate all of it after the last row, however much.
// Damage of any other kind passes, for libpng to refuse.
bool PngDataWithinHeader(const uint8_t* data, size_t length);

// From this many pixels on, a plain PNG is worth a thread of its own: it
// inflates and unfilters on two, and decodes beside the image loaded before
// it (PlatImagesLoadMemory).
constexpr uint64_t PngThreadPixels = uint64_t{1} << 18;

// What the quick PNG decoder needs of a file it takes.
struct PngQuickHeader {
    uint32_t width = 0;
    uint32_t height = 0;
    bool alpha = false; // RGBA, else RGB
};

// True for the plainest PNGs, as far as their chunks tell: 8-bit RGB or
// RGBA, not interlaced, no palette or tRNS, IHDR first, one run of IDAT
// chunks, IEND, ancillary chunks libpng skips, every critical CRC right.
// Sets the header and the run of IDAT chunks [dataStart, dataEnd).
bool PngQuickTakes(const uint8_t* data, size_t length, PngQuickHeader* header, size_t* dataStart,
                   size_t* dataEnd);
// Decodes a file PngQuickTakes took into `rgba` (width x height x 4 bytes,
// alpha 255 for RGB), inflating its data once. False when the data is
// damaged or holds more or less than the rows: such files go to libpng, so
// that every file passes or fails as libpng decides.
bool PngQuickDecode(const uint8_t* data, size_t dataStart, size_t dataEnd,
                    const PngQuickHeader& header, uint8_t* rgba, bool twoThreads = true);
// Whether DecodePng tries the quick decoder first (the tests compare both).
extern bool PngQuickOn;
// The decodes PlatImagesLoadMemory has started ahead of their turn.
extern int PngDecodedAhead;
// Unfilters `count` rows of a quick PNG's image data (each its filter byte,
// then its bytes), the first against `above` (the unfiltered row before them
// without its filter byte, zeros for the first row), and writes them as RGBA
// rows from `rgba` on. RGB rows are unfiltered in place; RGBA rows straight
// into `rgba`, so that the row above a later call's first is the last one
// written. False for an unknown filter.
bool PngRowsToRgba(const PngQuickHeader& header, uint8_t* rows, size_t count, const uint8_t* above,
                   uint8_t* rgba);
// zlib's adler32 of `length` bytes, continued from `adler`.
uint32_t PngAdler32(uint32_t adler, const uint8_t* data, size_t length);
