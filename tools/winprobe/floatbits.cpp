// Prints the bits of a long chain of single-precision arithmetic, so the same
// program built for Linux and for Windows can be compared line by line.
//   floatbits exact   the basic operations and explicit roundings (must match)
//   floatbits libm    roundf and transcendental functions (known to differ)
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

// A run-time seed keeps the compiler from folding the chain at build time.
volatile uint32_t seed = 0x2545F491u;

// Returns the bit pattern of a float.
uint32_t bits(float f) {
    uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    return u;
}

// Returns the next value in [0, 1) of a small generator and advances it.
float next(uint32_t& state) {
    state = state * 1664525u + 1013904223u;
    return static_cast<float>(state >> 8) * 0x1p-24f;
}

// Prints the chain of + - * / and roundings, every 256 steps.
void exact() {
    uint32_t state = seed;
    float acc = 1.0f, drift = 0.0f, ratio = 1.0f;
    uint32_t mix = 0;
    for (int i = 1; i <= 8192; ++i) {
        float a = next(state) * 200.0f - 100.0f;
        float b = next(state) * 10.0f + 0.5f;
        acc = acc * 0.999f + a / b;
        drift = drift - a * b * 0.001f + acc / 3.0f;
        ratio = (ratio * b + 1.0f) / (b + 0.25f);
        long k = std::lrintf(acc * 3.7f);
        float n = std::nearbyintf(drift * 0.3f);
        float c = std::ceil(a * 1.5f);
        float f = std::floor(b * 7.3f);
        float r = std::sqrt(b) + std::fmod(a, b);
        mix = mix * 31u + bits(n) + bits(c) * 3u + bits(f) * 5u + bits(r) * 7u +
              static_cast<uint32_t>(k) * 11u;
        if (i % 256 == 0)
            std::printf("%5d %08x %08x %08x %08x\n", i, static_cast<unsigned>(bits(acc)),
                        static_cast<unsigned>(bits(drift)), static_cast<unsigned>(bits(ratio)),
                        static_cast<unsigned>(mix));
    }
    const float halves[] = {0.5f, 1.5f, 2.5f, -0.5f, -1.5f, 0.49999997f, 8388609.0f};
    for (float h : halves)
        std::printf("lrintf(%.9g)=%ld nearbyintf=%08x\n", h, std::lrintf(h * (seed ? 1.0f : 0.0f)),
                    static_cast<unsigned>(bits(std::nearbyintf(h * (seed ? 1.0f : 0.0f)))));
}

// Prints roundf and library functions over a few run-time inputs.
void libm() {
    const float edges[] = {0.49999997f, 0.5f, 1.5f, 2.5f, -0.49999997f, -2.5f};
    for (float e : edges) {
        float x = e * (seed ? 1.0f : 0.0f);
        std::printf("roundf(%.9g)=%08x\n", x, static_cast<unsigned>(bits(std::round(x))));
    }
    uint32_t state = seed;
    for (int i = 0; i < 256; ++i) {
        float x = next(state) * 20.0f - 10.0f;
        float y = next(state) * 4.0f + 0.1f;
        const struct {
            const char* name;
            float value;
        } results[] = {{"sin", std::sin(x)},        {"cos", std::cos(x)},  {"tan", std::tan(x)},
                       {"exp", std::exp(x)},        {"log", std::log(y)},  {"pow", std::pow(y, x)},
                       {"atan2", std::atan2(x, y)}, {"sqrt", std::sqrt(y)}};
        for (const auto& r : results)
            std::printf("%s %08x %08x %08x\n", r.name, static_cast<unsigned>(bits(x)),
                        static_cast<unsigned>(bits(y)), static_cast<unsigned>(bits(r.value)));
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "exact") == 0) {
        exact();
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "libm") == 0) {
        libm();
        return 0;
    }
    std::fprintf(stderr, "usage: floatbits exact|libm\n");
    return 2;
}
