// BMP files made by the tests themselves: whole pictures, and headers that
// declare far more than the file holds. Header-only and without libraries,
// so that every test program and the benchmarks can write them.
#pragma once
#include <algorithm>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

// Appends `v` as `bytes` bytes, least significant first.
inline void PutLe(std::string& out, uint64_t v, int bytes) {
    for (int i = 0; i < bytes; i++) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// One pixel as the tests give it and read it back.
struct Rgba8 {
    uint8_t r, g, b, a;
};

// How MakeBmp lays out its file beyond the size and depth.
struct BmpLayout {
    // At 32 bits, a 108-byte header with colour and alpha masks; otherwise
    // the 40-byte header of plain rows.
    bool masks = true;
    // Rows from the top, the height stored negative.
    bool topDown = false;
    // Bytes of rows written, all of them when negative: fewer leave the file
    // short of what its header declares.
    int64_t rowBytesWritten = -1;
};

// A BMP of `width` x `height` at `bits` 8 (one palette entry per pixel, in
// pixel order), 24 or 32 per pixel, holding pixel(x, y) for every pixel.
inline std::string MakeBmp(int32_t width, int32_t height, int bits,
                           const std::function<Rgba8(int, int)>& pixel, BmpLayout layout = {}) {
    const bool masks = bits == 32 && layout.masks;
    const uint32_t headerSize = masks ? 108 : 40;
    const uint32_t paletteBytes = bits == 8 ? 256 * 4 : 0;
    const uint64_t rowBytes = ((uint64_t(uint32_t(width)) * uint32_t(bits) / 8) + 3) & ~uint64_t{3};
    const uint64_t allRows = rowBytes * uint32_t(height);
    const uint64_t written = layout.rowBytesWritten < 0
                                 ? allRows
                                 : std::min<uint64_t>(allRows, uint64_t(layout.rowBytesWritten));
    const uint32_t offset = 14 + headerSize + paletteBytes;
    std::string out = "BM";
    PutLe(out, offset + written, 4);
    PutLe(out, 0, 4);
    PutLe(out, offset, 4);
    PutLe(out, headerSize, 4);
    PutLe(out, uint32_t(width), 4);
    PutLe(out, uint32_t(layout.topDown ? -height : height), 4);
    PutLe(out, 1, 2);
    PutLe(out, uint32_t(bits), 2);
    PutLe(out, masks ? 3 : 0, 4); // BI_BITFIELDS for the masks below
    PutLe(out, allRows, 4);
    PutLe(out, 2835, 4);
    PutLe(out, 2835, 4);
    PutLe(out, bits == 8 ? 256 : 0, 4);
    PutLe(out, 0, 4);
    if (masks) {
        PutLe(out, 0x00FF0000, 4);
        PutLe(out, 0x0000FF00, 4);
        PutLe(out, 0x000000FF, 4);
        PutLe(out, 0xFF000000, 4);
        PutLe(out, 0x73524742, 4); // "sRGB"
        out.append(36 + 12, '\0');
    }
    if (bits == 8) {
        if (int64_t{width} * height > 256)
            throw std::runtime_error("too many colours for a palette");
        std::vector<Rgba8> colors;
        for (int y = 0; y < height; y++)
            for (int x = 0; x < width; x++) colors.push_back(pixel(x, y));
        colors.resize(256, Rgba8{0, 0, 0, 0});
        for (const Rgba8& c : colors) out += {char(c.b), char(c.g), char(c.r), '\0'};
    }
    const size_t end = out.size() + written;
    for (int32_t row = 0; row < height && out.size() < end; row++) {
        const int y = layout.topDown ? row : height - 1 - row;
        std::string bytes;
        for (int x = 0; x < width && bytes.size() < end - out.size(); x++) {
            if (bits == 8) {
                bytes.push_back(static_cast<char>(y * width + x));
                continue;
            }
            const Rgba8 c = pixel(x, y);
            bytes += {char(c.b), char(c.g), char(c.r)};
            if (bits == 32) bytes.push_back(static_cast<char>(c.a));
        }
        bytes.resize(std::min<size_t>(rowBytes, end - out.size()), '\0');
        out += bytes;
    }
    return out;
}

// A BMP of the 14 + 40 header bytes declaring `width` x `height` (top-down
// when negative) at `bits` per pixel, and 16 bytes of pixels: far fewer than
// declared unless the image is tiny.
inline std::string BmpDeclaring(int32_t width, int32_t height, int bits) {
    const int32_t rows = height < 0 ? -height : height;
    return MakeBmp(width, rows, bits,
                   [](int, int) {
                       return Rgba8{0x7f, 0x7f, 0x7f, 0x7f};
                   },
                   {.masks = false, .topDown = height < 0, .rowBytesWritten = 16});
}
