// Transparent and opaque squares of large sprites, and displays that leave
// the transparent ones out and draw the opaque ones without blending.
#include "common/PlatSpriteTiles.h"

#include "common/PlatSpriteBackend.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// What the texels of a square are.
enum Square : uint8_t { Mixed = 0, Transparent = 1, Opaque = 2 };

struct Squares {
    std::vector<uint8_t> kind; // a Square per square, rows top to bottom; empty: unknown
    bool allOpaque = false;
};

std::vector<Squares> Known; // by sprite number

int TilesAcross(const PlatSpriteRecord& s) {
    return (s.width + PlatTileSide - 1) / PlatTileSide;
}
int TilesDown(const PlatSpriteRecord& s) {
    return (s.height + PlatTileSide - 1) / PlatTileSide;
}

// Small sprites are drawn whole: pieces would cost more than they save.
bool Tracked(const PlatSpriteRecord& s) {
    return s.width > PlatTileSide || s.height > PlatTileSide;
}

const Squares* SquaresOf(int sprite) {
    if (sprite < 0 || size_t(sprite) >= Known.size() || Known[size_t(sprite)].kind.empty())
        return nullptr;
    return &Known[size_t(sprite)];
}

} // namespace

void PlatTilesForget(int sprite) {
    if (sprite >= 0 && size_t(sprite) < Known.size()) Known[size_t(sprite)] = Squares{};
}

void PlatTilesForgetAll() {
    Known.clear();
}

void PlatTilesMade(int sprite, const PlatSpriteRecord& s) {
    PlatTilesForget(sprite);
    if (!Tracked(s)) return;
    if (size_t(sprite) >= Known.size()) Known.resize(size_t(sprite) + 1);
    Known[size_t(sprite)].kind.assign(size_t(TilesAcross(s)) * size_t(TilesDown(s)), Transparent);
}

// Each square takes the kind of the texels written into it, together with the
// kind it had where it was not written.
void PlatTilesWritten(int sprite, const PlatSpriteRecord& s, const uint8_t* rgba, int width,
                      int height) {
    if (!Tracked(s)) return;
    if (!SquaresOf(sprite)) PlatTilesMade(sprite, s); // a grabbed sprite was made anew
    Squares& squares = Known[size_t(sprite)];
    const int across = TilesAcross(s), down = TilesDown(s);
    std::vector<uint8_t> any(static_cast<size_t>(across)), all(static_cast<size_t>(across));
    for (int ty = 0; ty < down; ++ty) {
        const int y0 = ty * PlatTileSide, y1 = std::min(height, y0 + PlatTileSide);
        if (y0 >= height) break;
        std::fill(any.begin(), any.end(), uint8_t(0));
        std::fill(all.begin(), all.end(), uint8_t(255));
        for (int y = y0; y < y1; ++y) {
            const uint8_t* row = rgba + size_t(y) * size_t(width) * 4;
            for (int tx = 0; tx * PlatTileSide < width; ++tx) {
                const int x1 = std::min(width, (tx + 1) * PlatTileSide);
                // Whole pixels at a time, which the compiler can widen: the
                // alpha bytes are or'ed and and'ed in the words' byte 3.
                uint32_t orPixels = 0, andPixels = 0xFFFFFFFFu;
                for (int x = tx * PlatTileSide; x < x1; ++x) {
                    uint32_t pixel;
                    std::memcpy(&pixel, row + size_t(x) * 4, 4);
                    orPixels |= pixel;
                    andPixels &= pixel;
                }
                uint8_t orBytes[4], andBytes[4];
                std::memcpy(orBytes, &orPixels, 4);
                std::memcpy(andBytes, &andPixels, 4);
                any[size_t(tx)] |= orBytes[3];
                all[size_t(tx)] &= andBytes[3];
            }
        }
        for (int tx = 0; tx * PlatTileSide < width; ++tx) {
            uint8_t& kind = squares.kind[size_t(ty) * size_t(across) + size_t(tx)];
            uint8_t written = Mixed;
            if (any[size_t(tx)] == 0) written = Transparent;
            if (all[size_t(tx)] == 255) written = Opaque;
            // Whether what was written covers the whole square.
            const bool whole = std::min(s.width, (tx + 1) * PlatTileSide) <= width &&
                               std::min(s.height, (ty + 1) * PlatTileSide) <= height;
            kind = whole || written == kind ? written : uint8_t(Mixed);
        }
    }
    squares.allOpaque = std::all_of(squares.kind.begin(), squares.kind.end(),
                                    [](uint8_t k) { return k == Opaque; });
}

void PlatTilesGrabbed(int sprite, const PlatSpriteRecord& s) {
    PlatTilesForget(sprite);
    if (s.width <= 0 || s.height <= 0) return;
    if (size_t(sprite) >= Known.size()) Known.resize(size_t(sprite) + 1);
    Squares& squares = Known[size_t(sprite)];
    squares.allOpaque = true;
    if (Tracked(s)) squares.kind.assign(size_t(TilesAcross(s)) * size_t(TilesDown(s)), Opaque);
}

bool PlatTilesAllOpaque(int sprite) {
    return sprite >= 0 && size_t(sprite) < Known.size() && Known[size_t(sprite)].allOpaque;
}

namespace {

// One square of a display, cut to the clip, the screen and the limit: texel
// columns c0 .. c1 - 1 and rows r0 .. r1 - 1.
struct Piece {
    int c0, c1, r0, r1;
    uint8_t kind;
    bool hidden; // wholly covered by an opaque piece drawn after it
};

// A display of a large sprite held back until the next operation, so that
// the opaque squares of a display right after it at the same place (a level's
// collision layer over its colour layer) can spare it the pixels they cover.
struct Waiting {
    bool active = false;
    int sprite = 0;
    PlatSpriteRecord s;
    int x = 0, y = 0;
    bool silhouette = false;
    uint8_t color[4] = {};
    std::vector<Piece> pieces; // rows of squares top to bottom, each left to right
};

Waiting Held;
Waiting Next; // the display being taken, swapped with Held

int ScreenX(const Waiting& w, int column) {
    return w.x + (column - w.s.clipX);
}
int ScreenY(const Waiting& w, int row) {
    return w.y + (row - w.s.clipY);
}

// The squares of the display that can show, cut to the screen and the
// limit, into w.pieces.
void CutIntoPieces(const Squares& squares, Waiting& w) {
    const PlatSpriteRecord& s = w.s;
    w.pieces.clear();
    const int across = TilesAcross(s);
    int x0 = s.clipX, x1 = s.clipX + s.clipWidth;
    int y0 = s.clipY, y1 = s.clipY + s.clipHeight;
    const int left = PlatScreen.limited ? PlatScreen.limitX0 : 0;
    const int top = PlatScreen.limited ? PlatScreen.limitY0 : 0;
    const int right = PlatScreen.limited ? PlatScreen.limitX1 : PlatScreen.width;
    const int bottom = PlatScreen.limited ? PlatScreen.limitY1 : PlatScreen.height;
    x0 = std::max(x0, int(std::max<int64_t>(INT32_MIN, int64_t(left) - w.x + s.clipX)));
    x1 = std::min(x1, int(std::min<int64_t>(INT32_MAX, int64_t(right) - w.x + s.clipX)));
    y0 = std::max(y0, int(std::max<int64_t>(INT32_MIN, int64_t(top) - w.y + s.clipY)));
    y1 = std::min(y1, int(std::min<int64_t>(INT32_MAX, int64_t(bottom) - w.y + s.clipY)));
    for (int ty = y0; ty < y1; ty = (ty / PlatTileSide + 1) * PlatTileSide) {
        const int rowEnd = std::min(y1, (ty / PlatTileSide + 1) * PlatTileSide);
        const uint8_t* kinds = squares.kind.data() + size_t(ty / PlatTileSide) * size_t(across);
        for (int tx = x0; tx < x1; tx = (tx / PlatTileSide + 1) * PlatTileSide) {
            const uint8_t kind = kinds[tx / PlatTileSide];
            if (kind != Transparent)
                w.pieces.push_back(Piece{tx, std::min(x1, (tx / PlatTileSide + 1) * PlatTileSide),
                                         ty, rowEnd, kind, false});
        }
    }
}

// Marks the held display's pieces that an opaque piece of `over` covers
// exactly. Both lists run in screen order, so one pass over each does.
void HideCovered(Waiting& under, const Waiting& over) {
    if (over.color[3] != 255) return;
    auto key = [](const Waiting& w, const Piece& p) {
        return std::pair<int64_t, int64_t>(ScreenY(w, p.r0), ScreenX(w, p.c0));
    };
    size_t i = 0;
    for (const Piece& o : over.pieces) {
        if (o.kind != Opaque) continue;
        const auto at = key(over, o);
        while (i < under.pieces.size() && key(under, under.pieces[i]) < at) ++i;
        if (i == under.pieces.size()) return;
        Piece& u = under.pieces[i];
        if (key(under, u) == at && u.c1 - u.c0 <= o.c1 - o.c0 && u.r1 - u.r0 <= o.r1 - o.r0)
            u.hidden = true;
    }
}

// Draws the held display: runs of neighbouring pieces of one kind in a row
// go as one quad.
void DrawHeld() {
    Waiting& w = Held;
    PlatSpriteRecord piece = w.s;
    piece.displayWidth = -1;
    piece.displayHeight = -1;
    const bool solid = w.color[3] == 255; // an opaque texel stays opaque
    for (size_t i = 0; i < w.pieces.size();) {
        const Piece& first = w.pieces[i];
        size_t j = i + 1;
        if (!first.hidden)
            while (j < w.pieces.size() && !w.pieces[j].hidden && w.pieces[j].r0 == first.r0 &&
                   w.pieces[j].c0 == w.pieces[j - 1].c1 && w.pieces[j].kind == first.kind)
                ++j;
        if (!first.hidden) {
            piece.clipX = first.c0;
            piece.clipWidth = w.pieces[j - 1].c1 - first.c0;
            piece.clipY = first.r0;
            piece.clipHeight = first.r1 - first.r0;
            PlatQuad quad;
            if (PlatSpriteQuadAt(piece, ScreenX(w, first.c0), ScreenY(w, first.r0), &quad))
                PlatBackendDrawQuad(w.sprite, piece, quad, w.silhouette, w.color,
                                    solid && first.kind == Opaque);
        }
        i = j;
    }
}

} // namespace

void PlatTilesFlush() {
    if (!Held.active) return;
    Held.active = false;
    DrawHeld();
}

// Cuts the display into squares and holds it back; the display held before
// it is drawn first, without what this one's opaque squares cover.
bool PlatTilesDisplay(int sprite, const PlatSpriteRecord& s, int x, int y, bool silhouette,
                      const uint8_t color[4]) {
    const Squares* squares = SquaresOf(sprite);
    if (!squares || s.transformed || (s.displayWidth != -1 && s.displayWidth != s.clipWidth) ||
        (s.displayHeight != -1 && s.displayHeight != s.clipHeight) || s.clipWidth <= 0 ||
        s.clipHeight <= 0)
        return false;
    Next.sprite = sprite;
    Next.s = s;
    Next.x = x;
    Next.y = y;
    Next.silhouette = silhouette;
    for (int i = 0; i < 4; ++i) Next.color[i] = color[i];
    CutIntoPieces(*squares, Next);
    if (Held.active) {
        HideCovered(Held, Next);
        PlatTilesFlush();
    }
    std::swap(Held, Next);
    Held.active = true;
    return true;
}
