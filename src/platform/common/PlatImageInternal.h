// Inner parts of the image service shared by its files.
#pragma once
#include <cstddef>
#include <cstdint>

// True unless the compressed image data of the PNG in `data` inflates to more
// than its header allows. Inflates into a small scratch buffer and stops at
// one byte too many, so that the check costs no more than the real decode;
// libpng itself would inflate all of it after the last row, however much.
// Damage of any other kind passes, for libpng to refuse.
bool PngDataWithinHeader(const uint8_t* data, size_t length);
