// Undoing the row filters of 8-bit RGB and RGBA PNG data, the rows' way into
// RGBA pixels, and their checksum.
#include "common/PlatImageInternal.h"

#include <algorithm>
#include <cstring>

#include <zlib.h>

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

// The Sub filter over `count` 4-byte pixels: four pixels at a time as a
// running sum of byte lanes where the compiler has SSE2, then a pixel at a
// time, the bytes of a pixel added at once without carries between them.
void SubPixels(const uint8_t* in, uint8_t* out, size_t count) {
    size_t i = 0;
    uint32_t left = 0;
#if defined(__SSE2__)
    __m128i before = _mm_setzero_si128(); // the last pixel done, in every lane
    for (; i + 4 <= count; i += 4) {
        __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 4 * i));
        x = _mm_add_epi8(x, _mm_slli_si128(x, 4));
        x = _mm_add_epi8(x, _mm_slli_si128(x, 8));
        x = _mm_add_epi8(x, before);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * i), x);
        before = _mm_shuffle_epi32(x, 0xFF);
    }
    left = static_cast<uint32_t>(_mm_cvtsi128_si32(before));
#endif
    for (; i < count; i++) {
        uint32_t pixel;
        std::memcpy(&pixel, in + 4 * i, 4);
        const uint32_t low = (pixel & 0x7F7F7F7Fu) + (left & 0x7F7F7F7Fu);
        left = low ^ ((pixel ^ left) & 0x80808080u);
        std::memcpy(out + 4 * i, &left, 4);
    }
}

#if defined(__SSE2__)
// The Paeth filter over `count` 4-byte pixels after the first, the four
// bytes of a pixel side by side in 16-bit lanes: a pixel depends on the one
// before it, so only its bytes can go together.
void PaethPixels(const uint8_t* in, uint8_t* out, const uint8_t* prior, size_t count) {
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
    __m128i a = load(out), c = load(prior); // left and upper left
    for (size_t i = 1; i < count; i++) {
        const __m128i b = load(prior + 4 * i);
        const __m128i pa = abs16(_mm_sub_epi16(b, c));
        const __m128i pb = abs16(_mm_sub_epi16(a, c));
        const __m128i pc = abs16(_mm_sub_epi16(_mm_add_epi16(a, b), _mm_add_epi16(c, c)));
        const __m128i least = _mm_min_epi16(pc, _mm_min_epi16(pa, pb));
        const __m128i predicted =
            select(_mm_cmpeq_epi16(least, pa), a, select(_mm_cmpeq_epi16(least, pb), b, c));
        a = _mm_and_si128(_mm_add_epi16(load(in + 4 * i), predicted), low);
        c = b;
        const int32_t result = _mm_cvtsi128_si32(_mm_packus_epi16(a, a));
        std::memcpy(out + 4 * i, &result, 4);
    }
}
#endif

// Undoes row filter `filter` of the `bytes` bytes `in` into `out` (the same
// row, or one apart from it) against `prior` (the row above, unfiltered;
// zeros for the first), BPP bytes a pixel.
template <size_t BPP>
bool Unfilter(uint8_t filter, const uint8_t* in, uint8_t* out, const uint8_t* prior, size_t bytes) {
    switch (filter) {
    case 0:
        if (in != out) std::memcpy(out, in, bytes);
        return true;
    case 1:
        if constexpr (BPP == 4) {
            SubPixels(in, out, bytes / 4);
        } else {
            for (size_t i = 0; i < BPP; i++) out[i] = in[i];
            for (size_t i = BPP; i < bytes; i++) out[i] = uint8_t(in[i] + out[i - BPP]);
        }
        return true;
    case 2:
        for (size_t i = 0; i < bytes; i++) out[i] = uint8_t(in[i] + prior[i]);
        return true;
    case 3:
        for (size_t i = 0; i < BPP; i++) out[i] = uint8_t(in[i] + (prior[i] >> 1));
        for (size_t i = BPP; i < bytes; i++)
            out[i] = uint8_t(in[i] + ((unsigned{out[i - BPP]} + prior[i]) >> 1));
        return true;
    case 4:
        for (size_t i = 0; i < BPP; i++) out[i] = uint8_t(in[i] + prior[i]);
#if defined(__SSE2__)
        if constexpr (BPP == 4) {
            PaethPixels(in, out, prior, bytes / 4);
            return true;
        }
#endif
        for (size_t i = BPP; i < bytes; i += BPP)
            for (size_t k = 0; k < BPP; k++)
                out[i + k] =
                    uint8_t(in[i + k] + Paeth(out[i + k - BPP], prior[i + k], prior[i + k - BPP]));
        return true;
    default:
        return false;
    }
}

// Widens one unfiltered RGB row to RGBA pixels, alpha 255.
void RgbToRgba(const uint8_t* in, uint32_t width, uint8_t* out) {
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
        if (header.alpha) {
            uint8_t* pixels = rgba + r * bytes;
            // Straight into the pixels, which are the rows' own layout.
            if (!Unfilter<4>(row[0], row + 1, pixels, r == 0 ? above : pixels - bytes, bytes))
                return false;
            continue;
        }
        if (!Unfilter<3>(row[0], row + 1, row + 1, r == 0 ? above : row + 1 - stride, bytes))
            return false;
        RgbToRgba(row + 1, header.width, rgba + r * size_t{header.width} * 4);
    }
    return true;
}

uint32_t PngAdler32(uint32_t adler, const uint8_t* data, size_t length) {
#if defined(__SSE2__)
    // The checksum's modulus, and the most 16-byte blocks summed before the
    // sums are reduced: so many keep every 32-bit lane below overflow.
    constexpr uint32_t AdlerBase = 65521;
    constexpr size_t AdlerRunBlocks = 1024;
    uint64_t a = adler & 0xFFFF, b = adler >> 16;
    const __m128i zero = _mm_setzero_si128();
    // Byte i of a block counts 16 - i times in b.
    const __m128i weightsLow = _mm_set_epi16(9, 10, 11, 12, 13, 14, 15, 16);
    const __m128i weightsHigh = _mm_set_epi16(1, 2, 3, 4, 5, 6, 7, 8);
    auto sum = [](__m128i v) {
        alignas(16) uint32_t lanes[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(lanes), v);
        return uint64_t{lanes[0]} + lanes[1] + lanes[2] + lanes[3];
    };
    while (length >= 16) {
        const size_t blocks = std::min(length / 16, AdlerRunBlocks);
        __m128i bytes = zero;  // the bytes summed
        __m128i before = zero; // for each block, the bytes summed before it
        __m128i weighted = zero;
        for (size_t k = 0; k < blocks; k++, data += 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data));
            before = _mm_add_epi32(before, bytes);
            bytes = _mm_add_epi32(bytes, _mm_sad_epu8(v, zero));
            weighted =
                _mm_add_epi32(weighted, _mm_madd_epi16(_mm_unpacklo_epi8(v, zero), weightsLow));
            weighted =
                _mm_add_epi32(weighted, _mm_madd_epi16(_mm_unpackhi_epi8(v, zero), weightsHigh));
        }
        b = (b + 16 * blocks * a + 16 * sum(before) + sum(weighted)) % AdlerBase;
        a = (a + sum(bytes)) % AdlerBase;
        length -= 16 * blocks;
    }
    for (size_t i = 0; i < length; i++) {
        a += data[i];
        b += a;
    }
    return static_cast<uint32_t>((b % AdlerBase) << 16 | (a % AdlerBase));
#else
    return static_cast<uint32_t>(adler32_z(adler, data, length));
#endif
}
