// Repeated single-precision additions taken in bulk, for the long moves of
// the motion code.
#include "CollisionAPI.h"

#include <algorithm>
#include <cmath>

#include "SinglePrecisionFloat.h"

// Within a stretch of floats that share one spacing u, x + step rounds to
// x + r * u with r fixed (a tie fixes r once x is an even multiple of u), so
// the stretch is crossed in one multiplication; stretches change only at powers
// of two, so a count of any size takes a few hundred rounds at most.
float RepeatAdd(float x, float step, int64_t count) {
    while (count > 0) {
        const float next = x + step;
        --count;
        if (FloatBits(next) == FloatBits(x) || std::isnan(next)) return next;
        x = next;
        if (count == 0 || !std::isfinite(x)) continue;
        const double a = std::fabs(static_cast<double>(x));
        double u, lo, hi; // spacing, and the floats of the stretch holding x
        if (a < 0x1p-125) {
            u = 0x1p-149;
            hi = 0x1p-125 - u;
            lo = -hi;
        } else {
            int e;
            std::frexp(a, &e); // a in [2^(e-1), 2^e)
            u = std::ldexp(1.0, e - 24);
            if (x > 0.0f) {
                lo = std::ldexp(1.0, e - 1);
                hi = std::ldexp(1.0, e) - u;
            } else {
                lo = -(std::ldexp(1.0, e) - u);
                hi = -std::ldexp(1.0, e - 1);
            }
        }
        const double s = step;
        if (std::fabs(s) >= 0x1p22 * u) continue;
        const double q = s / u;
        const double whole = std::floor(q);
        const bool tie = q - whole == 0.5;
        const double k = static_cast<double>(x) / u;
        if (tie && std::fmod(k, 2.0) != 0.0) continue; // the next sum makes x even
        const double r =
            tie ? (std::fmod(whole, 2.0) == 0.0 ? whole : whole + 1.0) : std::nearbyint(q);
        if (r == 0.0) continue;
        const double d = r * u;
        // Sums x + j*d + step for j = 0 .. jumps-1 must stay a spacing inside the
        // stretch, which also absorbs the rounding of these double sums.
        const double first = static_cast<double>(x) + s;
        const double lowest = lo + u, highest = hi - u;
        if (first < lowest || first > highest) continue;
        const double room = d > 0.0 ? (highest - first) / d : (lowest - first) / d;
        int64_t jumps = static_cast<int64_t>(std::min(room, 0x1p40)) + 1;
        jumps = std::min(jumps, count);
        while (jumps > 0) {
            const double last = first + static_cast<double>(jumps - 1) * d;
            if (last >= lowest && last <= highest) break;
            --jumps;
        }
        if (jumps <= 0) continue;
        x = static_cast<float>(static_cast<double>(x) + static_cast<double>(jumps) * d);
        count -= jumps;
    }
    return x;
}
