// Undoing the row filters of 8-bit RGB and RGBA PNG data, and the rows'
// way into RGBA pixels.
#include "common/PlatImageInternal.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

#if defined(__SSE2__)
// The Paeth filter over `count` 4-byte pixels after the first, the four
// bytes of a pixel side by side in 16-bit lanes: a pixel depends on the one
// before it, so only its bytes can go together.
void PaethPixels(uint8_t* row, const uint8_t* prior, size_t count) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i low = _mm_set1_epi16(0xFF);
    auto load = [&](const uint8_t* p) {
        int32_t v;
        std::memcpy(&v, p, 4);
        return _mm_unpacklo_epi8(_mm_cvtsi32_si128(v), zero);
    };
    auto abs16 = [&](__m128i v) { return _mm_max_epi16(v, _mm_sub_epi16(zero, v)); };
    auto select = [](__m128i mask, __m128i yes, __m128i no) {
        return _mm_or_si128(_mm_and_si128(mask, yes), _mm_andnot_si128(mask, no));
    };
    __m128i a = load(row), c = load(prior); // left and upper left
    for (size_t i = 1; i < count; i++) {
        const __m128i b = load(prior + 4 * i);
        const __m128i pa = abs16(_mm_sub_epi16(b, c));
        const __m128i pb = abs16(_mm_sub_epi16(a, c));
        const __m128i pc = abs16(_mm_sub_epi16(_mm_add_epi16(a, b), _mm_add_epi16(c, c)));
        const __m128i least = _mm_min_epi16(pc, _mm_min_epi16(pa, pb));
        const __m128i predicted =
            select(_mm_cmpeq_epi16(least, pa), a, select(_mm_cmpeq_epi16(least, pb), b, c));
        a = _mm_and_si128(_mm_add_epi16(load(row + 4 * i), predicted), low);
        c = b;
        const int32_t out = _mm_cvtsi128_si32(_mm_packus_epi16(a, a));
        std::memcpy(row + 4 * i, &out, 4);
    }
}
#endif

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
#if defined(__SSE2__)
        if constexpr (BPP == 4) {
            PaethPixels(row, prior, bytes / 4);
            return true;
        }
#endif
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
