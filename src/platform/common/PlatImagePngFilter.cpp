// Undoing the row filters of 8-bit RGB and RGBA PNG data, and the rows'
// way into RGBA pixels.
#include "common/PlatImageInternal.h"

#include <cstring>

namespace {

// The Paeth predictor's choice among left, above and upper left, without
// branches: the choice is as good as random, so branches would mispredict.
inline int Paeth(int a, int b, int c) {
    const int pa = b > c ? b - c : c - b;
    const int pb = a > c ? a - c : c - a;
    const int pc = a + b > 2 * c ? a + b - 2 * c : 2 * c - a - b;
    const int bc = pb <= pc ? b : c;
    return pa <= pb && pa <= pc ? a : bc;
}

// The Sub filter over `count` 4-byte pixels, a pixel at a time: the bytes of
// a pixel are added at once, without carries between them.
void SubPixels(uint8_t* row, size_t count) {
    uint32_t left = 0;
    for (size_t i = 0; i < count; i++) {
        uint32_t pixel;
        std::memcpy(&pixel, row + 4 * i, 4);
        const uint32_t low = (pixel & 0x7F7F7F7Fu) + (left & 0x7F7F7F7Fu);
        left = low ^ ((pixel ^ left) & 0x80808080u);
        std::memcpy(row + 4 * i, &left, 4);
    }
}

// Undoes row filter `filter` on `row` of `bytes` bytes against `prior` (the
// row above, unfiltered; zeros for the first), BPP bytes a pixel.
template <size_t BPP>
bool Unfilter(uint8_t filter, uint8_t* row, const uint8_t* prior, size_t bytes) {
    switch (filter) {
    case 0:
        return true;
    case 1:
        if constexpr (BPP == 4) {
            SubPixels(row, bytes / 4);
        } else {
            for (size_t i = BPP; i < bytes; i++) row[i] = uint8_t(row[i] + row[i - BPP]);
        }
        return true;
    case 2:
        for (size_t i = 0; i < bytes; i++) row[i] = uint8_t(row[i] + prior[i]);
        return true;
    case 3:
        for (size_t i = 0; i < BPP; i++) row[i] = uint8_t(row[i] + (prior[i] >> 1));
        for (size_t i = BPP; i < bytes; i++)
            row[i] = uint8_t(row[i] + ((unsigned{row[i - BPP]} + prior[i]) >> 1));
        return true;
    case 4:
        for (size_t i = 0; i < BPP; i++) row[i] = uint8_t(row[i] + prior[i]);
        for (size_t i = BPP; i < bytes; i += BPP)
            for (size_t k = 0; k < BPP; k++)
                row[i + k] =
                    uint8_t(row[i + k] + Paeth(row[i + k - BPP], prior[i + k], prior[i + k - BPP]));
        return true;
    default:
        return false;
    }
}

// Copies one unfiltered row into the RGBA pixels, alpha 255 for RGB.
void ToRgba(const uint8_t* in, uint32_t width, bool alpha, uint8_t* out) {
    if (alpha) {
        std::memcpy(out, in, size_t{width} * 4);
        return;
    }
    for (uint32_t x = 0; x < width; x++, in += 3, out += 4) {
        out[0] = in[0];
        out[1] = in[1];
        out[2] = in[2];
        out[3] = 0xFF;
    }
}

} // namespace

bool PngRowsToRgba(const PngQuickHeader& header, uint8_t* rows, size_t count, const uint8_t* above,
                   uint8_t* rgba) {
    const size_t bytes = size_t{header.width} * (header.alpha ? 4 : 3);
    const size_t stride = bytes + 1;
    for (size_t r = 0; r < count; r++) {
        uint8_t* row = rows + r * stride;
        const uint8_t* prior = r == 0 ? above : row - stride;
        if (!(header.alpha ? Unfilter<4>(row[0], row + 1, prior + 1, bytes)
                           : Unfilter<3>(row[0], row + 1, prior + 1, bytes)))
            return false;
        ToRgba(row + 1, header.width, header.alpha, rgba + r * header.width * 4);
    }
    return true;
}
