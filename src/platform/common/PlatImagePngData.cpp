// The amount of image data in a PNG, checked against its header.
#include "common/PlatImageInternal.h"

#include <zlib.h>

#include <cstring>

namespace {

// Big-endian 32-bit value at `p`.
uint32_t Be32(const uint8_t* p) {
    return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}

// Bytes of filtered rows a `width` x `height` image of `bits` per pixel
// holds, in the seven passes of Adam7 when `interlaced`.
uint64_t RawBytes(uint64_t width, uint64_t height, uint64_t bits, bool interlaced) {
    auto rows = [bits](uint64_t w, uint64_t h) {
        return w == 0 ? 0 : h * (1 + (w * bits + 7) / 8);
    };
    if (!interlaced) return rows(width, height);
    // Start and step of each pass, across and down.
    const int passes[7][4] = {{0, 8, 0, 8}, {4, 8, 0, 8}, {0, 4, 4, 8}, {2, 4, 0, 4},
                              {0, 2, 2, 4}, {1, 2, 0, 2}, {0, 1, 1, 2}};
    uint64_t total = 0;
    for (const auto& p : passes) {
        const uint64_t w = width > uint64_t(p[0]) ? (width - p[0] + p[1] - 1) / p[1] : 0;
        const uint64_t h = height > uint64_t(p[2]) ? (height - p[2] + p[3] - 1) / p[3] : 0;
        total += rows(w, h);
    }
    return total;
}

// Bits per pixel of a colour type at a bit depth; 0 for an unknown type.
uint64_t PixelBits(uint8_t colorType, uint8_t depth) {
    const int channels[7] = {1, 0, 3, 1, 2, 0, 4};
    return colorType < 7 ? uint64_t(channels[colorType]) * depth : 0;
}

} // namespace

// Walks the chunks, inflating every IDAT's data in turn; see the header.
bool PngDataWithinHeader(const uint8_t* data, size_t length) {
    uint64_t allowed = 0;
    bool header = false;
    // Raw deflate after the two-byte zlib header: the checksum is libpng's
    // business, and computing it here too would only cost time.
    z_stream z{};
    if (inflateInit2(&z, -15) != Z_OK) return false;
    uint8_t scratch[16384];
    uint64_t inflated = 0;
    uint32_t headerLeft = 2;
    bool within = true, ended = false;
    for (size_t at = 8; within && !ended && at + 8 <= length;) {
        const uint32_t chunkLength = Be32(data + at);
        const uint8_t* type = data + at + 4;
        const uint8_t* body = data + at + 8;
        if (chunkLength > length - at - 8) break; // cut short: libpng refuses it
        if (std::memcmp(type, "IHDR", 4) == 0 && chunkLength >= 13) {
            allowed =
                RawBytes(Be32(body), Be32(body + 4), PixelBits(body[9], body[8]), body[12] == 1);
            header = true;
        } else if (std::memcmp(type, "IDAT", 4) == 0 && header) {
            const uint32_t skip = chunkLength < headerLeft ? chunkLength : headerLeft;
            headerLeft -= skip;
            z.next_in = const_cast<Bytef*>(body + skip);
            z.avail_in = chunkLength - skip;
            while (within && !ended && z.avail_in > 0) {
                z.next_out = scratch;
                z.avail_out = sizeof scratch;
                const int result = inflate(&z, Z_NO_FLUSH);
                inflated += sizeof scratch - z.avail_out;
                within = inflated <= allowed;
                // Damage and the stream's end leave the rest to libpng.
                ended = result != Z_OK;
            }
        } else if (std::memcmp(type, "IEND", 4) == 0) {
            break;
        }
        at += 12 + size_t{chunkLength};
    }
    inflateEnd(&z);
    return within;
}
