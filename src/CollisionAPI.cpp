// Sub-stepped motion with step-up, bounce and momentum transfer.
//
// A move makes n + 1 passes, n being the larger speed rounded up. Speeds have no
// bound in the game (a held speed boost, a fall that never lands), so long moves
// take their passes in bulk wherever that provably changes nothing:
// - passes whose probes all lie outside the other body's solid rectangle cannot
//   hit; their positions are the repeated sums, which RepeatAdd reproduces
//   rounding for rounding;
// - a pass that leaves the position as it found it (or two that bring it back)
//   repeats until the end, as a pass depends on nothing but the position.
// Everything else is worked pass by pass, at most MaxWorkedPasses per move.
#include "CollisionAPI.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "ArrayCollision.h"
#include "ConvenientMathMacros.h"
#include "SinglePrecisionFloat.h"

// Moves of at most this many passes are worked one by one without any analysis.
static constexpr int64_t ShortMove = 128;
// Passes worked one by one before a long move looks for a bulk skip again.
static constexpr int64_t RecheckPasses = 64;

namespace {

// The whole-pixel probe positions at which a probe may touch the other body,
// turned into float limits: at a position at or beyond a limit on either axis
// every probe of a pass lies outside (probes reach one pixel either way).
struct ProbeZone {
    bool never = false; // no probe can touch: a mask without solid cells
    bool hasLeft = false, hasRight = false, hasTop = false, hasBottom = false;
    float left = 0, right = 0, top = 0, bottom = 0;
};

// Lowest and highest whole-pixel probe position of a coordinate, one pixel
// either way included.
int64_t ProbeLow(float v) {
    return std::min({NearestInt(v - 1.0f), NearestInt(v), NearestInt(v + 1.0f)});
}
int64_t ProbeHigh(float v) {
    return std::max({NearestInt(v - 1.0f), NearestInt(v), NearestInt(v + 1.0f)});
}

// A float at or below which every probe position lies below `lowest`.
bool LowLimit(int64_t lowest, float& limit) {
    if (lowest <= std::numeric_limits<int32_t>::min()) return false;
    const double at = static_cast<double>(lowest) - 4.0 - std::fabs(double(lowest)) * 0x1p-20;
    limit = std::nextafter(static_cast<float>(at), -std::numeric_limits<float>::infinity());
    return ProbeHigh(limit) < lowest;
}

// A float at or above which every probe position lies above `highest`.
bool HighLimit(int64_t highest, float& limit) {
    if (highest >= std::numeric_limits<int32_t>::max()) return false;
    const double at = static_cast<double>(highest) + 4.0 + std::fabs(double(highest)) * 0x1p-20;
    limit = std::nextafter(static_cast<float>(at), std::numeric_limits<float>::infinity());
    return ProbeLow(limit) > highest;
}

// The probe limits of `body` against `other` at other's current whole-pixel position.
ProbeZone MakeZone(const Body& body, const Body& other) {
    ProbeZone zone;
    const MaskCells* mb = body.mask.cells.get();
    const MaskCells* mo = other.mask.cells.get();
    if (mb == nullptr || mo == nullptr || mb->minX > mb->maxX || mo->minX > mo->maxX) {
        zone.never = true;
        return zone;
    }
    const int64_t ox = int64_t{NearestInt(other.x)} - (mo->width - 1) / 2;
    const int64_t oy = int64_t{NearestInt(other.y)} - (mo->height - 1) / 2;
    const int64_t hx = (mb->width - 1) / 2, hy = (mb->height - 1) / 2;
    // A probe at column p puts body's solid columns on p - hx + minX .. p - hx + maxX.
    const int64_t colLo = ox + mo->minX + hx - mb->maxX, colHi = ox + mo->maxX + hx - mb->minX;
    const int64_t rowLo = oy + mo->minY + hy - mb->maxY, rowHi = oy + mo->maxY + hy - mb->minY;
    zone.hasLeft = LowLimit(colLo, zone.left);
    zone.hasRight = HighLimit(colHi, zone.right);
    zone.hasTop = LowLimit(rowLo, zone.top);
    zone.hasBottom = HighLimit(rowHi, zone.bottom);
    return zone;
}

// Passes j = 1 .. count ahead on one axis, from v moving by step: the range
// [first, last] of passes whose position is inside the limits (first > last
// when there is none). Positions move one way only, so the passes before the
// low limit and beyond the high limit form a prefix and a suffix.
struct PassRange {
    int64_t first, last;
};

PassRange InsideRange(float v, float step, bool hasLow, float low, bool hasHigh, float high,
                      int64_t count) {
    auto belowLow = [&](int64_t j) { return hasLow && RepeatAdd(v, step, j) <= low; };
    auto aboveHigh = [&](int64_t j) { return hasHigh && RepeatAdd(v, step, j) >= high; };
    const bool rising = step >= 0.0f;
    // Length of the prefix where `outside` holds, then start of the suffix.
    auto prefix = [&](auto outside) -> int64_t {
        if (!outside(1)) return 0;
        if (outside(count)) return count;
        int64_t yes = 1, no = count;
        while (no - yes > 1) {
            const int64_t mid = yes + (no - yes) / 2;
            (outside(mid) ? yes : no) = mid;
        }
        return yes;
    };
    auto suffix = [&](auto outside) -> int64_t {
        if (outside(1)) return 1;
        if (!outside(count)) return count + 1;
        int64_t no = 1, yes = count;
        while (yes - no > 1) {
            const int64_t mid = no + (yes - no) / 2;
            (outside(mid) ? yes : no) = mid;
        }
        return yes;
    };
    if (rising) return {prefix(belowLow) + 1, suffix(aboveHigh) - 1};
    return {prefix(aboveHigh) + 1, suffix(belowLow) - 1};
}

// True when both ends of the next `count` passes lie beyond one limit of the
// axis, so every pass in between does too.
bool AllOutside(float v, float step, bool hasLow, float low, bool hasHigh, float high,
                int64_t count) {
    const float a = v + step, b = RepeatAdd(v, step, count);
    return (hasLow && a <= low && b <= low) || (hasHigh && a >= high && b >= high);
}

// The overlap test of a move: MaskOverlap itself.
struct MaskProbe {
    const Body& body;
    const Body& other;
    // 1 when body at the whole-pixel position (x, y) touches other where it is now.
    int32_t operator()(int32_t x, int32_t y) const {
        return MaskOverlap(body, x, y, other, NearestInt(other.x), NearestInt(other.y));
    }
};

// The same test for a body of one solid cell (every debris particle): that
// cell touches other exactly when other's cell under it is solid, which is one
// look-up. Other does not move during the move.
struct CellProbe {
    const DotField* field;
    int32_t operator()(int32_t x, int32_t y) const {
        const DotField& f = *field;
        // Unsigned, a cell left of or above the mask is as far out as one beyond it.
        const uint64_t cx = static_cast<uint64_t>(x - f.left);
        const uint64_t cy = static_cast<uint64_t>(y - f.top);
        if (cx >= static_cast<uint64_t>(f.width) || cy >= static_cast<uint64_t>(f.height)) return 0;
        return f.cells[cy * static_cast<uint64_t>(f.width) + cx];
    }
};

// True when `mask` is a single solid cell.
bool OneSolidCell(const CollisionMask& mask) {
    if (mask.width != 1 || mask.height != 1) return false;
    const MaskCells* c = mask.cells.get();
    return c != nullptr && c->bytes[0] == 1;
}

template <class Probe, bool StepUp> struct Mover {
    Body& body;
    const Body& other;
    Probe probe;
    float sx, sy, signX, signY;
    bool fx = false, fy = false;

    // One pass at (x, y): advance, horizontal probe with the climb, vertical probe.
    void Pass(float& x, float& y) {
        x = x + sx;
        y = y + sy;
        if (probe(NearestInt(x + signX), NearestInt(y)) == 1) {
            if (StepUp && probe(NearestInt(x + signX), NearestInt(y - 1.0f)) == 0) {
                y = y - 1.0f;
            } else {
                x = x - sx;
                fx = true;
            }
        }
        if (probe(NearestInt(x), NearestInt(y + signY)) == 1) {
            y = y - sy;
            fy = true;
        }
    }

    // All `total` passes of a long move from (x, y), taking in bulk what provably
    // matches the pass-by-pass result.
    [[gnu::noinline]] void LongPasses(float& x, float& y, int64_t total) {
        const ProbeZone zone = MakeZone(body, other);
        if (zone.never) {
            x = RepeatAdd(x, sx, total);
            y = RepeatAdd(y, sy, total);
            return;
        }
        int64_t done = 0, worked = 0, nextCheck = 0;
        bool hasBack = false; // (backX, backY) holds the position two passes back
        float backX = 0, backY = 0;
        auto same = [](float a, float b) { return FloatBits(a) == FloatBits(b); };
        while (done < total) {
            const int64_t left = total - done;
            if (done >= nextCheck && left > ShortMove) {
                if (AllOutside(x, sx, zone.hasLeft, zone.left, zone.hasRight, zone.right, left) ||
                    AllOutside(y, sy, zone.hasTop, zone.top, zone.hasBottom, zone.bottom, left)) {
                    x = RepeatAdd(x, sx, left);
                    y = RepeatAdd(y, sy, left);
                    return;
                }
                const PassRange rx =
                    InsideRange(x, sx, zone.hasLeft, zone.left, zone.hasRight, zone.right, left);
                const PassRange ry =
                    InsideRange(y, sy, zone.hasTop, zone.top, zone.hasBottom, zone.bottom, left);
                const int64_t first = std::max(rx.first, ry.first);
                const int64_t last = std::min(rx.last, ry.last);
                if (first > last) {
                    x = RepeatAdd(x, sx, left);
                    y = RepeatAdd(y, sy, left);
                    return;
                }
                if (first > 1) {
                    x = RepeatAdd(x, sx, first - 1);
                    y = RepeatAdd(y, sy, first - 1);
                    done += first - 1;
                    hasBack = false;
                }
                nextCheck = done + std::max(last - first + 1, RecheckPasses);
                continue;
            }
            if (worked >= MaxWorkedPasses) return;
            const float bx = x, by = y;
            Pass(x, y);
            ++done;
            ++worked;
            if (same(x, bx) && same(y, by)) return; // every further pass repeats this one
            if (hasBack && same(x, backX) && same(y, backY)) {
                // Two passes bring the position back: an odd rest ends one pass along.
                if ((total - done) % 2 != 0) {
                    x = bx;
                    y = by;
                }
                return;
            }
            backX = bx;
            backY = by;
            hasBack = true;
        }
    }
};

// The end of a move: the hit fields, the bounce, and the transfer to `pushed`.
// Returns 1 when blocked on an axis.
int32_t Settle(Body& body, bool fx, bool fy, float signX, float signY, Body* pushed) {
    if (fx) {
        if (pushed != nullptr) pushed->vx = pushed->vx + body.vx * body.transferX;
        body.hitX = NearestInt(signX);
        body.vx = (-body.vx) * body.bounceX;
    } else {
        body.hitX = 0;
    }
    if (fy) {
        if (pushed != nullptr) pushed->vy = pushed->vy + body.vy * body.transferY;
        body.hitY = NearestInt(signY);
        body.vy = (-body.vy) * body.bounceY;
    } else {
        body.hitY = 0;
    }
    return fx || fy ? 1 : 0;
}

// One move of `body` against `other`; `pushed` (other itself, or null) takes the
// transfer. Returns 1 when blocked on an axis; changes body's position,
// velocity and hit fields, and pushed's velocity.
template <bool StepUp, class Probe>
int32_t Move(Body& body, const Body& other, Probe probe, Body* pushed) {
    const int32_t n = NearestInt(RoundUp(MaxF(std::fabs(body.vx), std::fabs(body.vy))));
    if (n <= 0) return 0;
    Mover<Probe, StepUp> m{body, other, probe, 0.0f, 0.0f, 0.0f, 0.0f};
    // A division by 1 gives the dividend exactly; most moves are that short.
    m.sx = n == 1 ? body.vx : body.vx / static_cast<float>(n);
    m.sy = n == 1 ? body.vy : body.vy / static_cast<float>(n);
    m.signX = SignF(m.sx);
    m.signY = SignF(m.sy);
    const int64_t total = int64_t{n} + 1;
    if (&body == &other) {
        // Worked on the fields themselves: a body moved against itself sees its
        // own position change from probe to probe.
        body.x = body.x - m.sx;
        body.y = body.y - m.sy;
        const int64_t passes = std::min(total, MaxWorkedPasses);
        for (int64_t pass = 0; pass < passes; ++pass) m.Pass(body.x, body.y);
    } else if (total <= ShortMove) {
        float x = body.x - m.sx, y = body.y - m.sy;
        for (int64_t pass = 0; pass < total; ++pass) m.Pass(x, y);
        body.x = x;
        body.y = y;
    } else {
        float x = body.x - m.sx, y = body.y - m.sy;
        m.LongPasses(x, y, total);
        body.x = x;
        body.y = y;
    }
    body.x = body.x + m.sx;
    body.y = body.y + m.sy;
    return Settle(body, m.fx, m.fy, m.signX, m.signY, pushed);
}

// A move of a one-cell body against the field's body: Move's passes with one
// look-up per probe, in a loop of its own that stays in registers.
int32_t MoveCell(Body& body, const DotField& f) {
    const float vx = body.vx, vy = body.vy;
    const float most = MaxF(std::fabs(vx), std::fabs(vy));
    // Most particles move under a pixel a frame: one pass, without the
    // conversions' latency.
    const int32_t n = most <= 1.0f ? (most > 0.0f ? 1 : 0) : NearestInt(RoundUp(most));
    if (n <= 0) return 0;
    if (int64_t{n} + 1 > ShortMove) return Move<false>(body, *f.other, CellProbe{&f}, nullptr);
    const float sx = n == 1 ? vx : vx / static_cast<float>(n);
    const float sy = n == 1 ? vy : vy / static_cast<float>(n);
    const float signX = SignF(sx), signY = SignF(sy);
    const uint8_t* cells = f.cells;
    const uint64_t width = static_cast<uint64_t>(f.width), height = static_cast<uint64_t>(f.height);
    const int64_t left = f.left, top = f.top;
    auto solid = [=](int32_t px, int32_t py) {
        const uint64_t cx = static_cast<uint64_t>(px - left), cy = static_cast<uint64_t>(py - top);
        return cx < width && cy < height && cells[cy * width + cx] == 1;
    };
    float x = body.x - sx, y = body.y - sy;
    bool fx = false, fy = false;
    for (int32_t pass = 0; pass <= n; ++pass) {
        x = x + sx;
        y = y + sy;
        if (solid(NearestInt(x + signX), NearestInt(y))) {
            x = x - sx;
            fx = true;
        }
        if (solid(NearestInt(x), NearestInt(y + signY))) {
            y = y - sy;
            fy = true;
        }
    }
    body.x = x + sx;
    body.y = y + sy;
    return Settle(body, fx, fy, signX, signY, nullptr);
}

} // namespace

int32_t MoveBody(Body& body, Body& other, int32_t transfer) {
    return Move<true>(body, other, MaskProbe{body, other}, transfer == 1 ? &other : nullptr);
}

DotField MakeDotField(const Body& other) {
    DotField f;
    f.other = &other;
    const MaskCells* o = other.mask.cells.get();
    if (o == nullptr) return f;
    f.cells = o->bytes.data();
    f.width = o->width;
    f.height = o->height;
    f.left = int64_t{NearestInt(other.x)} - (o->width - 1) / 2;
    f.top = int64_t{NearestInt(other.y)} - (o->height - 1) / 2;
    return f;
}

int32_t MoveDot(Body& body, const DotField& field) {
    if (field.cells != nullptr && &body != field.other && OneSolidCell(body.mask))
        return MoveCell(body, field);
    return Move<false>(body, *field.other, MaskProbe{body, *field.other}, nullptr);
}

// One-cell bodies against another body take the one-look-up probe.
int32_t MoveBodyPlain(Body& body, const Body& other) {
    return MoveDot(body, MakeDotField(other));
}
