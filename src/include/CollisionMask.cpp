// Building collision masks: empty grids, single cells, and masks read from images.
#include "Body.h"

#include "platform/PlatformImage.h"

#include <algorithm>

// Makes every cell of `cells` solid, as SetMaskCell on each would, row by row
// instead of cell by cell: a large solid mask is built in one pass.
static void FillMask(MaskCells& cells) {
    std::fill(cells.bytes.begin(), cells.bytes.end(), 1);
    const int32_t fullWords = cells.width / 64;
    const int32_t tail = cells.width % 64;
    for (int32_t cy = 0; cy < cells.height; ++cy) {
        uint64_t* row = &cells.bits[static_cast<size_t>(cy) * cells.rowWords];
        std::fill(row, row + fullWords, ~uint64_t{0});
        if (tail != 0) row[fullWords] = (uint64_t{1} << tail) - 1;
    }
    std::fill(cells.rowFirst.begin(), cells.rowFirst.end(), 0);
    std::fill(cells.rowLast.begin(), cells.rowLast.end(), cells.width - 1);
    cells.minX = 0;
    cells.maxX = cells.width - 1;
    cells.minY = 0;
    cells.maxY = cells.height - 1;
}

// Empty rows start with the impossible span (width, -1) so any solid cell widens it.
CollisionMask NewMask(int32_t width, int32_t height, uint8_t fill) {
    CollisionMask mask;
    if (width < 1 || height < 1) return mask;
    const int64_t area = int64_t{width} * height;
    if (area > MaxMaskCells) return mask;
    auto cells = std::make_shared<MaskCells>();
    cells->width = width;
    cells->height = height;
    cells->bytes.assign(static_cast<size_t>(area), 0);
    cells->rowWords = (width + 63) / 64 + 1;
    cells->bits.assign(static_cast<size_t>(int64_t{cells->rowWords} * height), 0);
    cells->rowFirst.assign(static_cast<size_t>(height), width);
    cells->rowLast.assign(static_cast<size_t>(height), -1);
    cells->minX = width;
    cells->maxX = -1;
    cells->minY = height;
    cells->maxY = -1;
    mask.width = width;
    mask.height = height;
    mask.cells = std::move(cells);
    if (fill != 0) FillMask(*mask.cells);
    return mask;
}

// Clearing a cell leaves the row span and the bounding rectangle as they were:
// they only have to contain every solid cell, not fit it tightly.
void SetMaskCell(CollisionMask& mask, int32_t cx, int32_t cy, uint8_t solid) {
    MaskCells* cells = mask.cells.get();
    if (cells == nullptr || cx < 0 || cy < 0 || cx >= cells->width || cy >= cells->height) return;
    const size_t at = static_cast<size_t>(cy) * static_cast<size_t>(cells->width) + cx;
    uint64_t& word = cells->bits[static_cast<size_t>(cy) * cells->rowWords + cx / 64];
    const uint64_t bit = uint64_t{1} << (cx % 64);
    if (solid == 0) {
        cells->bytes[at] = 0;
        word &= ~bit;
        return;
    }
    cells->bytes[at] = 1;
    word |= bit;
    if (cx < cells->rowFirst[cy]) cells->rowFirst[cy] = cx;
    if (cx > cells->rowLast[cy]) cells->rowLast[cy] = cx;
    if (cx < cells->minX) cells->minX = cx;
    if (cx > cells->maxX) cells->maxX = cx;
    if (cy < cells->minY) cells->minY = cy;
    if (cy > cells->maxY) cells->maxY = cy;
}

uint8_t MaskCell(const CollisionMask& mask, int32_t cx, int32_t cy) {
    const MaskCells* cells = mask.cells.get();
    if (cells == nullptr || cx < 0 || cy < 0 || cx >= cells->width || cy >= cells->height) return 0;
    return cells->bytes[static_cast<size_t>(cy) * static_cast<size_t>(cells->width) + cx];
}

// The platform reads pixels back with alpha in the top byte (0 for images
// without transparency), so "not zero" is the whole rule. The pixels are taken
// from the image's drawing copy, where that rule reads: any colour channel,
// or alpha when the image carries transparency; each row is set in one pass.
CollisionMask MaskFromImage(int32_t image) {
    if (!PlatImageExists(image)) return CollisionMask{};
    const int32_t width = PlatImageWidth(image);
    const int32_t height = PlatImageHeight(image);
    CollisionMask mask = NewMask(width, height);
    const uint8_t* rgba = PlatImageRGBA(image);
    if (!mask.cells || !rgba) return mask;
    MaskCells& cells = *mask.cells;
    const uint8_t alphaCounts = PlatImageHasTransparency(image) ? 0xFF : 0;
    for (int32_t cy = 0; cy < height; ++cy) {
        const uint8_t* p = rgba + static_cast<size_t>(cy) * static_cast<size_t>(width) * 4;
        uint8_t* bytes = &cells.bytes[static_cast<size_t>(cy) * static_cast<size_t>(width)];
        uint64_t* bits = &cells.bits[static_cast<size_t>(cy) * cells.rowWords];
        for (int32_t cx = 0; cx < width; ++cx, p += 4) {
            if ((p[0] | p[1] | p[2] | (p[3] & alphaCounts)) == 0) continue;
            bytes[cx] = 1;
            bits[cx / 64] |= uint64_t{1} << (cx % 64);
            if (cells.rowFirst[cy] == width) cells.rowFirst[cy] = cx;
            cells.rowLast[cy] = cx;
        }
        if (cells.rowLast[cy] < 0) continue;
        cells.minX = std::min(cells.minX, cells.rowFirst[cy]);
        cells.maxX = std::max(cells.maxX, cells.rowLast[cy]);
        cells.minY = std::min(cells.minY, cy);
        cells.maxY = cy;
    }
    return mask;
}
