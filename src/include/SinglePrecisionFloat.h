// Single-precision rules of all game arithmetic: the precision switch and the
// conversions from fractional values to whole numbers.
#pragma once
#include <cmath>
#include <cstdint>
#include <cstring>
#if defined(__SSE2__) || defined(_M_X64)
#include <xmmintrin.h>
#endif

// The bits of a single-precision value: equal exactly when two values are
// the same number (0 and -0 differ, a NaN equals itself). Not std::bit_cast,
// which not every standard library the game builds with has.
inline uint32_t FloatBits(float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return bits;
}

// Sets the x87 precision control: 1 = 24-bit significand, 0 = 53-bit, other
// values leave it. Returns 0. A no-op where there is no x87 unit.
int32_t SetSinglePrecision(int32_t flag);

// NearestInt of a value that is already whole (|x| at least 2^23) or NaN.
int32_t NearestIntOfLarge(float x);

// Nearest integer, ties to even. Values beyond the 32-bit range saturate to
// INT32_MIN / INT32_MAX and NaN gives 0, so every input is defined. Every
// pixel position of the game goes through it, so it is inline and rounds by
// the unit's own rounding, to nearest with ties to even: on SSE one
// conversion, which answers INT32_MIN for everything out of range; elsewhere
// adding and taking away 2^23 below 2^23, every float from 2^23 on being whole.
inline int32_t NearestInt(float x) {
#if defined(__SSE2__) || defined(_M_X64)
    const int32_t r = _mm_cvtss_si32(_mm_set_ss(x));
    if (r != INT32_MIN) [[likely]]
        return r;
#else
    constexpr float Shift = 8388608.0f; // 2^23
    if (x > -Shift && x < Shift) [[likely]] {
        // Shifted away from zero on x's side, without a branch on the sign.
        const float shift = std::copysign(Shift, x);
        return static_cast<int32_t>((x + shift) - shift);
    }
#endif
    return NearestIntOfLarge(x);
}

// Smallest whole number not below x (the sign of a zero kept as ceil keeps
// it). Inline and without the library: it sizes every move.
inline float RoundUp(float x) {
    if (!(std::fabs(x) < 8388608.0f)) return x; // whole already, infinite or NaN
    const float toward = static_cast<float>(static_cast<int32_t>(x));
    if (toward < x) return toward + 1.0f;
    return toward == 0.0f ? std::copysign(0.0f, x) : toward;
}

// Nearest whole number, halves away from zero; x +/- 0.5 is rounded to single
// precision first, so 0.49999997 gives 1.
float RoundHalfAway(float x);

// +1, -1, or 0 for a zero of either sign (and NaN). Inline: two per move.
inline float SignF(float x) {
    if (x > 0.0f) return 1.0f;
    if (x < 0.0f) return -1.0f;
    return 0.0f;
}

// x with its fraction dropped, toward zero; saturates like NearestInt.
int32_t TruncToInt(float x);
