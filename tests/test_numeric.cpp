// Rounding and conversion rules of the game arithmetic, compared bit for bit.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "ConvenientMathMacros.h"
#include "SinglePrecisionFloat.h"

// Compares through the raw bit pattern so that EXPECT_EQ tells -0.0f from 0.0f and checks results
// exactly, with no float tolerance.
static uint32_t Bits(float f) {
    return std::bit_cast<uint32_t>(f);
}
// In single precision Below05 + 0.5f is an exact tie between 1 - 2^-24 and 1.0, and it rounds to
// the even 1.0, which is why RoundHalfAway gives 1.0 for it below.
static const float Below05 = std::nextafter(0.5f, 0.0f); // 0.49999997
static const float Inf = std::numeric_limits<float>::infinity();
static const float NaN = std::numeric_limits<float>::quiet_NaN();

// Ties go to the even neighbour in both signs: 2.5 gives 2, -2.5 gives -2. 99.5f + 1.0f is summed
// in float first to 100.5, which then rounds to 100. 16777215 is 2^24 - 1, the largest odd integer
// a float holds exactly.
TEST(NearestInt, TiesGoToEvenAndSumsRoundFirst) {
    struct Case {
        float x;
        int32_t want;
    } cases[] = {
        {0.5f, 0},
        {1.5f, 2},
        {2.5f, 2},
        {3.5f, 4},
        {-0.5f, 0},
        {-1.5f, -2},
        {-2.5f, -2},
        {99.5f + 1.0f, 100},
        {0.49999997f, 0},
        {-0.7f, -1},
        {16777215.0f, 16777215},
    };
    // Streaming c.x names the input that failed.
    for (const Case& c : cases) EXPECT_EQ(NearestInt(c.x), c.want) << c.x;
}

// 2147483648 is 2^31, the first float above the int32 range, so it saturates to max. -2147483904
// is the next float below -2^31 and gives min. 2147483520 is 2^31 - 128, the largest float still
// in range, so it must come back exact. NaN gives 0, and TruncToInt follows the same rules.
TEST(NearestInt, OutOfRangeSaturatesAndNaNIsZero) {
    const int32_t max = std::numeric_limits<int32_t>::max(),
                  min = std::numeric_limits<int32_t>::min();
    struct Case {
        float x;
        int32_t want;
    } cases[] = {
        {2147483648.0f, max},  {1e30f, max}, {Inf, max}, {-2147483648.0f, min},
        {-2147483904.0f, min}, {-Inf, min},  {NaN, 0},   {2147483520.0f, 2147483520},
    };
    for (const Case& c : cases) EXPECT_EQ(NearestInt(c.x), c.want) << c.x;
    EXPECT_EQ(TruncToInt(1e20f), max);
    EXPECT_EQ(TruncToInt(-1e20f), min);
    EXPECT_EQ(TruncToInt(NaN), 0);
}

// NearestInt rounds its own way for speed (one conversion, or a sum): it must agree with the
// library's round-to-nearest-even on every kind of float.
TEST(NearestInt, AgreesWithNearbyintOnRandomAndEdgeValues) {
    // A fixed seed makes any failing value reproducible.
    std::mt19937 rng(4242);
    // These include halves just below 2^23, where a float can last hold .5, integers from 2^23 up,
    // where the spacing becomes 1 and then 2, the smallest subnormals, and values just under one
    // half.
    std::vector<float> values = {0.5f,       1.5f,        2.5f,        -0.5f,      -1.5f,
                                 -2.5f,      8388607.5f,  -8388607.5f, 8388608.0f, -8388608.0f,
                                 8388609.0f, 16777217.0f, 0x1p-149f,   -0x1p-149f, Below05,
                                 -Below05,   1e9f,        -1e9f};
    // Each round adds a random bit pattern kept only if finite and under 3e9 in magnitude, so
    // values past the int32 range test saturation. It also adds a uniform value in ±1e7 and an
    // exact half k/2 that hits a tie.
    for (int i = 0; i < 200000; i++) {
        const float f = std::bit_cast<float>(static_cast<uint32_t>(rng()));
        if (std::isfinite(f) && std::fabs(f) < 3e9f) values.push_back(f);
        values.push_back(std::uniform_real_distribution<float>(-1e7f, 1e7f)(rng));
        values.push_back(static_cast<float>(static_cast<int32_t>(rng() % 2000000) - 1000000) /
                         2.0f);
    }
    for (float v : values) {
        // Every float is exact in double, so nearbyint in the default mode gives the reference
        // result. It is then clamped the way NearestInt saturates.
        const double want = std::nearbyint(static_cast<double>(v));
        const int32_t expect = want >= 2147483648.0   ? std::numeric_limits<int32_t>::max()
                               : want < -2147483648.0 ? std::numeric_limits<int32_t>::min()
                                                      : static_cast<int32_t>(want);
        // ASSERT stops at the first mismatch rather than flooding the log over 600000 values.
        ASSERT_EQ(NearestInt(v), expect) << v;
    }
}

// Signed zeros are part of the expected results: 0.25f gives +0.0f, while -0.25f and 0.0f both
// give -0.0f, so a change that alters the sign of a zero fails here.
TEST(RoundHalfAway, HalvesAwayAfterSinglePrecisionSum) {
    struct Case {
        float x;
        float want;
    } cases[] = {
        {2.5f, 3.0f},    {-2.5f, -3.0f}, {Below05, 1.0f}, {-Below05, -1.0f}, {0.25f, 0.0f},
        {-0.25f, -0.0f}, {0.0f, -0.0f},  {7.0f, 7.0f},    {-7.0f, -7.0f},
    };
    for (const Case& c : cases) EXPECT_EQ(Bits(RoundHalfAway(c.x)), Bits(c.want)) << c.x;
}

TEST(RoundUp, Ceiling) {
    struct Case {
        float x;
        float want;
    } cases[] = {
        {0.0f, 0.0f}, {0.0001f, 1.0f}, {3.0f, 3.0f}, {1.0f, 1.0f}, {-0.5f, -0.0f},
    };
    for (const Case& c : cases) EXPECT_EQ(Bits(RoundUp(c.x)), Bits(c.want)) << c.x;
    // Against the library's ceiling on every kind of float, signed zeros included.
    std::mt19937 rng(99);
    for (int i = 0; i < 300000; i++) {
        float f = std::bit_cast<float>(static_cast<uint32_t>(rng()));
        // Random bit patterns are mostly huge values that are already integers, so every other
        // round uses a uniform value with a real fraction.
        if (i % 2 == 0) f = std::uniform_real_distribution<float>(-3e7f, 3e7f)(rng);
        // NaN payloads may differ, so for NaN only NaN-ness is checked.
        if (std::isnan(f)) {
            EXPECT_TRUE(std::isnan(RoundUp(f)));
            continue;
        }
        ASSERT_EQ(Bits(RoundUp(f)), Bits(std::ceil(f))) << f;
    }
}

// Both zeros give +0.0f, and values as small as ±1e-30 already give ±1.
TEST(SignF, SignOrZero) {
    struct Case {
        float x;
        float want;
    } cases[] = {
        {-0.0f, 0.0f}, {0.0f, 0.0f}, {1e-30f, 1.0f}, {-1e-30f, -1.0f}, {5.0f, 1.0f}, {-Inf, -1.0f},
    };
    for (const Case& c : cases) EXPECT_EQ(Bits(SignF(c.x)), Bits(c.want)) << c.x;
}

TEST(SmallRoutines, TruncMaxAndRange) {
    EXPECT_EQ(TruncToInt(-2.7f), -2);
    EXPECT_EQ(TruncToInt(2.7f), 2);
    EXPECT_EQ(Bits(MaxF(1.0f, 1.0f)), Bits(1.0f));
    EXPECT_EQ(MaxF(0.5f, 2.0f), 2.0f);
    EXPECT_EQ(Bits(MaxF(0.0f, -0.0f)), Bits(0.0f)); // equal values give a
    EXPECT_EQ(Bits(MaxF(-0.0f, 0.0f)), Bits(-0.0f));
    // InRange includes both ends, yields 0 for an empty range where hi < lo, and works at
    // INT32_MIN.
    EXPECT_EQ(InRange(5, 0, 5), 1);
    EXPECT_EQ(InRange(-1, 0, 5), 0);
    EXPECT_EQ(InRange(0, 0, -1), 0);
    EXPECT_EQ(InRange(std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::min(), 0),
              1);
}

#if defined(__x86_64__) || defined(__i386__)
// Reads the x87 control word with fnstcw; its bits 8 and 9 are the precision-control field.
static uint16_t ControlWord() {
    uint16_t cw;
    __asm__ volatile("fnstcw %0" : "=m"(cw));
    return cw;
}

TEST(SetSinglePrecision, SetsOnlyThePrecisionField) {
    const uint16_t start = ControlWord();
    // Any nonzero argument selects 24-bit single precision (field 00) and returns 0, leaving every
    // other bit of the word as it was.
    EXPECT_EQ(SetSinglePrecision(1), 0);
    EXPECT_EQ(ControlWord() & 0x0300, 0x0000);
    EXPECT_EQ(ControlWord() & ~0x0300, start & ~0x0300);
    EXPECT_EQ(SetSinglePrecision(7), 0);
    EXPECT_EQ(ControlWord() & 0x0300, 0x0000);
    EXPECT_EQ(SetSinglePrecision(0), 0);
    // Zero selects 53-bit double precision (field 10).
    EXPECT_EQ(ControlWord() & 0x0300, 0x0200);
    EXPECT_EQ(ControlWord() & ~0x0300, start & ~0x0300);

    // With 24-bit precision, x87 long double arithmetic rounds to single.
    SetSinglePrecision(1);
    // volatile keeps the division at run time instead of being folded by the compiler.
    volatile long double third = 1.0L;
    third = third / 3.0L;
    EXPECT_EQ(static_cast<float>(third), 1.0f / 3.0f);
    // The long double quotient itself equals the float third, so the rounding to single happened
    // in the FPU and not at the cast.
    EXPECT_EQ(third, static_cast<long double>(1.0f / 3.0f));
    // Restores the starting control word so later tests run at their usual precision.
    __asm__ volatile("fldcw %0" : : "m"(start));
}
#endif
