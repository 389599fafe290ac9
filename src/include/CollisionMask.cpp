// Building collision masks: empty grids, single cells, and masks read from images.
#include "Body.h"

#include "platform/PlatformImage.h"

#include <algorithm>
#include <bit>
#include <cstring>

// Bit i set for each solid cell i of the `count` (at most 32) cells, which
// are 0 or 1: eight at a time where bytes sit in words from the low end, the
// multiplication gathering the eight into the top byte without carries.
static uint64_t SolidBits(const uint8_t* cells, int32_t count) {
    uint64_t bits = 0;
    int32_t i = 0;
    if constexpr (std::endian::native == std::endian::little) {
        for (; i + 8 <= count; i += 8) {
            uint64_t word;
            std::memcpy(&word, cells + i, 8);
            bits |= ((word * 0x0102040810204080ull) >> 56) << i;
        }
    }
    for (; i < count; ++i) bits |= uint64_t{cells[i]} << i;
    return bits;
}

// Packs row cy of the byte cells into the column windows and widens the
// solid rectangle by it: a whole row in one pass instead of cell by cell.
// The row's windows must be empty before.
static void PackRow(MaskCells& cells, int32_t cy) {
    const uint8_t* row = &cells.bytes[static_cast<size_t>(cy) * static_cast<size_t>(cells.width)];
    int32_t first = -1, last = -1;
    for (int32_t group = 0; group * 32 < cells.width; ++group) {
        const uint64_t bits = SolidBits(row + group * 32, std::min(cells.width - group * 32, 32));
        if (bits == 0) continue;
        if (first < 0) first = group * 32 + std::countr_zero(bits);
        last = group * 32 + 63 - std::countl_zero(bits);
        // Columns 32g .. 32g + 31 are the low half of window g + 2 and the
        // high half of window g + 1.
        cells.bits[static_cast<size_t>(group + 2) * cells.height + cy] |= bits;
        cells.bits[static_cast<size_t>(group + 1) * cells.height + cy] |= bits << 32;
    }
    if (first < 0) return;
    cells.minX = std::min(cells.minX, first);
    cells.maxX = std::max(cells.maxX, last);
    cells.minY = std::min(cells.minY, cy);
    cells.maxY = std::max(cells.maxY, cy);
}

CollisionMask NewMask(int32_t width, int32_t height, uint8_t fill) {
    CollisionMask mask;
    if (width < 1 || height < 1) return mask;
    const int64_t area = int64_t{width} * height;
    if (area > MaxMaskCells) return mask;
    auto cells = std::make_shared<MaskCells>();
    cells->width = width;
    cells->height = height;
    cells->bytes.assign(static_cast<size_t>(area), fill != 0 ? 1 : 0);
    cells->windows = (width - 1) / 32 + 5;
    cells->bits.assign(static_cast<size_t>(int64_t{cells->windows} * height), 0);
    cells->minX = width;
    cells->maxX = -1;
    cells->minY = height;
    cells->maxY = -1;
    cells->centreX = (width - 1) / 2;
    cells->centreY = (height - 1) / 2;
    if (fill != 0)
        for (int32_t cy = 0; cy < height; ++cy) PackRow(*cells, cy);
    mask.width = width;
    mask.height = height;
    mask.cells = std::move(cells);
    return mask;
}

// Clearing a cell leaves the bounding rectangle as it was: it only has to
// contain every solid cell, not fit it tightly.
void SetMaskCell(CollisionMask& mask, int32_t cx, int32_t cy, uint8_t solid) {
    MaskCells* cells = mask.cells.get();
    if (cells == nullptr || cx < 0 || cy < 0 || cx >= cells->width || cy >= cells->height) return;
    const size_t at = static_cast<size_t>(cy) * static_cast<size_t>(cells->width) + cx;
    // The cell is in the window that starts in its 32 columns and in the one before.
    const size_t window = static_cast<size_t>(cx / 32) + 2;
    uint64_t& first = cells->bits[window * cells->height + cy];
    uint64_t& second = cells->bits[(window - 1) * cells->height + cy];
    const uint64_t bit = uint64_t{1} << (cx % 32);
    if (solid == 0) {
        cells->bytes[at] = 0;
        first &= ~bit;
        second &= ~(bit << 32);
        return;
    }
    cells->bytes[at] = 1;
    first |= bit;
    second |= bit << 32;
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
    // The bytes of a pixel that count, as a mask over the pixel's word.
    const uint8_t countingBytes[4] = {0xFF, 0xFF, 0xFF,
                                      uint8_t(PlatImageHasTransparency(image) ? 0xFF : 0)};
    uint32_t counting;
    std::memcpy(&counting, countingBytes, 4);
    for (int32_t cy = 0; cy < height; ++cy) {
        const uint8_t* p = rgba + static_cast<size_t>(cy) * static_cast<size_t>(width) * 4;
        uint8_t* bytes = &cells.bytes[static_cast<size_t>(cy) * static_cast<size_t>(width)];
        for (int32_t cx = 0; cx < width; ++cx) {
            uint32_t pixel;
            std::memcpy(&pixel, p + static_cast<size_t>(cx) * 4, 4);
            bytes[cx] = (pixel & counting) != 0 ? 1 : 0;
        }
        PackRow(cells, cy);
    }
    return mask;
}
