// The overlap test on packed windows (see MaskCells): the rows of a are laid
// over b's rows 32 to 64 columns at a time, limited to the rows and columns
// where both masks can hold solid cells. A body up to 33 columns wide, as every
// moving body of the game is, needs one word and one shift of b per row.
#include "ArrayCollision.h"

#include <algorithm>
#include <cstring>

namespace {

// Rows tested between two looks at the result, so that a tall body stops soon
// after its first contact.
constexpr int64_t RowBlock = 8;

#if defined(__GNUC__)
// Two rows in one register: the compiler's vector types take both at once.
using Rows2 = uint64_t __attribute__((vector_size(16)));
#else
// The same pair spelled out, with the few operations the test uses.
struct Rows2 {
    uint64_t v[2];
    uint64_t operator[](int i) const { return v[i]; }
};
Rows2 operator&(Rows2 x, Rows2 y) {
    return {{x.v[0] & y.v[0], x.v[1] & y.v[1]}};
}
Rows2 operator|(Rows2 x, Rows2 y) {
    return {{x.v[0] | y.v[0], x.v[1] | y.v[1]}};
}
Rows2 operator>>(Rows2 x, unsigned s) {
    return {{x.v[0] >> s, x.v[1] >> s}};
}
#endif

// Rows i and i + 1 of a packed window.
inline Rows2 Load2(const uint64_t* rows, int64_t i) {
    Rows2 pair;
    std::memcpy(&pair, rows + i, sizeof pair);
    return pair;
}

// Rows i and i + 1 of `a` against the same rows of `b` shifted down by `shift`.
inline Rows2 Meet2(const uint64_t* a, const uint64_t* b, int64_t i, unsigned shift) {
    return Load2(a, i) & (Load2(b, i) >> shift);
}

// 1 when some row of `a` shares a bit with the same row of `b` shifted down by
// `shift` (below 32), over `rows` rows; otherwise 0. Blocks of rows go without
// branches, two rows per instruction.
inline int32_t WindowsMeet(const uint64_t* a, const uint64_t* b, int64_t rows, unsigned shift) {
    int64_t i = 0;
    for (; i + RowBlock <= rows; i += RowBlock) {
        const Rows2 any = Meet2(a, b, i, shift) | Meet2(a, b, i + 2, shift) |
                          Meet2(a, b, i + 4, shift) | Meet2(a, b, i + 6, shift);
        if ((any[0] | any[1]) != 0) return 1;
    }
    uint64_t any = 0;
    for (; i + 2 <= rows; i += 2) {
        const Rows2 pair = Meet2(a, b, i, shift);
        any |= pair[0] | pair[1];
    }
    if (i < rows) any |= a[i] & (b[i] >> shift);
    return any != 0 ? 1 : 0;
}

// 1 when some row of `a` shares a bit with the same row of the 64 columns of b
// that run from `shift` (below 32) bits into b0 on into b1, the window 64
// columns on; otherwise 0.
int32_t WindowPairsMeet(const uint64_t* a, const uint64_t* b0, const uint64_t* b1, int64_t rows,
                        unsigned shift) {
    for (int64_t i = 0; i < rows; i += RowBlock) {
        uint64_t any = 0;
        for (int64_t k = i; k < std::min(rows, i + RowBlock); ++k)
            any |= a[k] & ((b0[k] >> shift) | ((b1[k] << 1) << (63 - shift)));
        if (any != 0) return 1;
    }
    return 0;
}

// 1 when a, whose clipped columns span more than 33, meets b; otherwise 0. a
// goes in runs of 64 columns, one window each, against 64 columns of b taken
// from two windows. `cellsA` and `cellsB` point at rowLo in a's window 0 and
// at the matching row in b's.
[[gnu::noinline]] int32_t WideOverlap(const MaskCells* ma, const MaskCells* mb,
                                      const uint64_t* cellsA, const uint64_t* cellsB, int64_t dx,
                                      int64_t rows, int64_t colLo, int64_t colHi) {
    const int64_t ha = ma->height, hb = mb->height;
    for (int64_t col = colLo & ~int64_t{63}; col <= colHi; col += 64) {
        const int64_t at = col + dx;
        const uint64_t* wa = cellsA + ((col >> 5) + 2) * ha;
        const uint64_t* wb = cellsB + ((at >> 5) + 2) * hb;
        if (WindowPairsMeet(wa, wb, wb + 2 * hb, rows, static_cast<unsigned>(at & 31)) != 0)
            return 1;
    }
    return 0;
}

} // namespace

// Positions are widened to 64 bits so that corners of bodies at the ends of the
// 32-bit range stay exact. Clipping to both bounding rectangles keeps every
// read inside the windows: a's columns left and right of the clip meet only
// b's empty columns, inside the mask or in the windows around it.
int32_t MaskOverlap(const Body& a, int32_t ax, int32_t ay, const Body& b, int32_t bx, int32_t by) {
    const MaskCells* ma = a.mask.cells.get();
    const MaskCells* mb = b.mask.cells.get();
    if (ma == nullptr || mb == nullptr) return 0;
    // a's cell (cx, cy) lies on b's cell (cx + dx, cy + dy).
    const int64_t dy = (int64_t{ay} - ma->centreY) - (int64_t{by} - mb->centreY);
    const int64_t rowLo = std::max<int64_t>(ma->minY, mb->minY - dy);
    const int64_t rowHi = std::min<int64_t>(ma->maxY, mb->maxY - dy);
    if (rowLo > rowHi) return 0;
    const int64_t dx = (int64_t{ax} - ma->centreX) - (int64_t{bx} - mb->centreX);
    const int64_t colLo = std::max<int64_t>(ma->minX, mb->minX - dx);
    const int64_t colHi = std::min<int64_t>(ma->maxX, mb->maxX - dx);
    if (colLo > colHi) return 0;
    const int64_t rows = rowHi - rowLo + 1;
    const uint64_t* cellsA = ma->bits.data() + rowLo;
    const uint64_t* cellsB = mb->bits.data() + rowLo + dy;
    const int64_t start = colLo & ~int64_t{31}; // a's window that holds colLo
    if (colHi - start > 32) return WideOverlap(ma, mb, cellsA, cellsB, dx, rows, colLo, colHi);
    // One window of a, from column `start`, against b's from start + dx.
    const int64_t at = start + dx;
    return WindowsMeet(cellsA + ((start >> 5) + 2) * ma->height,
                       cellsB + ((at >> 5) + 2) * mb->height, rows, static_cast<unsigned>(at & 31));
}
