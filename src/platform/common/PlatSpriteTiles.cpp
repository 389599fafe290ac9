// Transparent squares of large sprites, and displays that leave them out.
#include "common/PlatSpriteTiles.h"

#include "common/PlatSpriteBackend.h"

#include <algorithm>
#include <vector>

namespace {

// Per sprite number: one byte per square, 1 where every texel is transparent;
// empty when not known.
std::vector<std::vector<uint8_t>> Empty;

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

} // namespace

void PlatTilesForget(int sprite) {
    if (sprite >= 0 && size_t(sprite) < Empty.size()) Empty[size_t(sprite)].clear();
}

void PlatTilesForgetAll() {
    Empty.clear();
}

void PlatTilesMade(int sprite, const PlatSpriteRecord& s) {
    PlatTilesForget(sprite);
    if (!Tracked(s)) return;
    if (size_t(sprite) >= Empty.size()) Empty.resize(size_t(sprite) + 1);
    Empty[size_t(sprite)].assign(size_t(TilesAcross(s)) * size_t(TilesDown(s)), 1);
}

// A square stays transparent only if the written texels in it are, and so
// were the texels of it outside what was written.
void PlatTilesWritten(int sprite, const PlatSpriteRecord& s, const uint8_t* rgba, int width,
                      int height) {
    if (!Tracked(s)) return;
    if (size_t(sprite) >= Empty.size() || Empty[size_t(sprite)].empty())
        PlatTilesMade(sprite, s); // a grabbed sprite was made anew, transparent
    std::vector<uint8_t>& empty = Empty[size_t(sprite)];
    const int across = TilesAcross(s);
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = rgba + size_t(y) * size_t(width) * 4;
        uint8_t* tiles = empty.data() + size_t(y / PlatTileSide) * size_t(across);
        for (int x0 = 0; x0 < width; x0 += PlatTileSide) {
            uint8_t& tile = tiles[x0 / PlatTileSide];
            if (!tile) continue; // already known to show
            const int x1 = std::min(width, x0 + PlatTileSide);
            uint8_t any = 0;
            for (int x = x0; x < x1; ++x) any |= row[size_t(x) * 4 + 3];
            if (any) tile = 0;
        }
    }
}

// Goes down the rows of squares the display covers and draws each row's runs
// of squares that can show as one quad, cut to the drawing limit.
bool PlatTilesDisplay(int sprite, const PlatSpriteRecord& s, int x, int y, bool silhouette,
                      const uint8_t color[4]) {
    if (size_t(sprite) >= Empty.size() || Empty[size_t(sprite)].empty() || s.transformed ||
        (s.displayWidth != -1 && s.displayWidth != s.clipWidth) ||
        (s.displayHeight != -1 && s.displayHeight != s.clipHeight) || s.clipWidth <= 0 ||
        s.clipHeight <= 0)
        return false;
    const std::vector<uint8_t>& empty = Empty[size_t(sprite)];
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
    PlatSpriteRecord piece = s;
    piece.displayWidth = -1;
    piece.displayHeight = -1;
    for (int ty = y0; ty < y1; ty = (ty / PlatTileSide + 1) * PlatTileSide) {
        const int rowEnd = std::min(y1, (ty / PlatTileSide + 1) * PlatTileSide);
        const uint8_t* tiles = empty.data() + size_t(ty / PlatTileSide) * size_t(across);
        int tx = x0;
        while (tx < x1) {
            // Skip transparent squares, then take the run of squares that show.
            while (tx < x1 && tiles[tx / PlatTileSide]) tx = (tx / PlatTileSide + 1) * PlatTileSide;
            const int runStart = tx;
            while (tx < x1 && !tiles[tx / PlatTileSide])
                tx = (tx / PlatTileSide + 1) * PlatTileSide;
            const int runEnd = std::min(tx, x1);
            if (runEnd <= runStart) continue;
            piece.clipX = runStart;
            piece.clipWidth = runEnd - runStart;
            piece.clipY = ty;
            piece.clipHeight = rowEnd - ty;
            PlatQuad quad;
            if (PlatSpriteQuadAt(piece, x + (runStart - s.clipX), y + (ty - s.clipY), &quad))
                PlatBackendDrawQuad(sprite, piece, quad, silhouette, color);
        }
    }
    return true;
}
