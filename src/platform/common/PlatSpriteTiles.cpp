// Transparent and opaque squares of large sprites, and displays that leave
// the transparent ones out and draw the opaque ones without blending.
#include "common/PlatSpriteTiles.h"

#include "common/PlatSpriteBackend.h"

#include <algorithm>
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
                uint8_t orA = 0, andA = 255;
                for (int x = tx * PlatTileSide; x < x1; ++x) {
                    orA |= row[size_t(x) * 4 + 3];
                    andA &= row[size_t(x) * 4 + 3];
                }
                any[size_t(tx)] |= orA;
                all[size_t(tx)] &= andA;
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

// Goes down the rows of squares the display covers and draws each row's runs
// of squares of one kind as one quad, cut to the drawing limit, leaving out
// the transparent runs.
bool PlatTilesDisplay(int sprite, const PlatSpriteRecord& s, int x, int y, bool silhouette,
                      const uint8_t color[4]) {
    const Squares* squares = SquaresOf(sprite);
    if (!squares || s.transformed || (s.displayWidth != -1 && s.displayWidth != s.clipWidth) ||
        (s.displayHeight != -1 && s.displayHeight != s.clipHeight) || s.clipWidth <= 0 ||
        s.clipHeight <= 0)
        return false;
    const int across = TilesAcross(s);
    // Texel columns and rows of the clip that land on the screen, in the limit.
    int x0 = s.clipX, x1 = s.clipX + s.clipWidth;
    int y0 = s.clipY, y1 = s.clipY + s.clipHeight;
    const int left = PlatScreen.limited ? PlatScreen.limitX0 : 0;
    const int top = PlatScreen.limited ? PlatScreen.limitY0 : 0;
    const int right = PlatScreen.limited ? PlatScreen.limitX1 : PlatScreen.width;
    const int bottom = PlatScreen.limited ? PlatScreen.limitY1 : PlatScreen.height;
    x0 = std::max(x0, int(std::max<int64_t>(INT32_MIN, int64_t(left) - x + s.clipX)));
    x1 = std::min(x1, int(std::min<int64_t>(INT32_MAX, int64_t(right) - x + s.clipX)));
    y0 = std::max(y0, int(std::max<int64_t>(INT32_MIN, int64_t(top) - y + s.clipY)));
    y1 = std::min(y1, int(std::min<int64_t>(INT32_MAX, int64_t(bottom) - y + s.clipY)));
    const bool solid = color[3] == 255; // an opaque texel stays opaque
    PlatSpriteRecord piece = s;
    piece.displayWidth = -1;
    piece.displayHeight = -1;
    for (int ty = y0; ty < y1; ty = (ty / PlatTileSide + 1) * PlatTileSide) {
        const int rowEnd = std::min(y1, (ty / PlatTileSide + 1) * PlatTileSide);
        const uint8_t* kinds = squares->kind.data() + size_t(ty / PlatTileSide) * size_t(across);
        int tx = x0;
        while (tx < x1) {
            const uint8_t kind = kinds[tx / PlatTileSide];
            const int runStart = tx;
            while (tx < x1 && kinds[tx / PlatTileSide] == kind)
                tx = (tx / PlatTileSide + 1) * PlatTileSide;
            const int runEnd = std::min(tx, x1);
            if (kind == Transparent) continue;
            piece.clipX = runStart;
            piece.clipWidth = runEnd - runStart;
            piece.clipY = ty;
            piece.clipHeight = rowEnd - ty;
            PlatQuad quad;
            if (PlatSpriteQuadAt(piece, x + (runStart - s.clipX), y + (ty - s.clipY), &quad))
                PlatBackendDrawQuad(sprite, piece, quad, silhouette, color,
                                    solid && kind == Opaque);
        }
    }
    return true;
}
