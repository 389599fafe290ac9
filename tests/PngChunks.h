// PNG files put together chunk by chunk, for damage no encoder would write.
#pragma once
#include <zlib.h>

#include <cstdint>
#include <string>

// The eight bytes every PNG starts with.
inline std::string PngSignature() {
    return std::string("\x89PNG\r\n\x1a\n", 8);
}

// Writes a big-endian 32-bit value.
inline void PutBe(std::string& s, size_t at, uint32_t v) {
    for (int i = 0; i < 4; i++) s[at + i] = static_cast<char>(v >> (24 - 8 * i));
}

// Recomputes the CRC of the chunk at `at`, so a changed field passes the check.
inline void FixCrc(std::string& png, size_t at) {
    uint32_t length = 0;
    for (int i = 0; i < 4; i++) length = length << 8 | static_cast<uint8_t>(png[at + i]);
    uLong crc = crc32(0, reinterpret_cast<const Bytef*>(png.data() + at + 4), length + 4);
    PutBe(png, at + 8 + length, static_cast<uint32_t>(crc));
}

// A PNG chunk with its length and CRC.
inline std::string Chunk(const char* type, const std::string& data) {
    std::string out(4, '\0');
    PutBe(out, 0, static_cast<uint32_t>(data.size()));
    out += std::string(type, 4) + data + std::string(4, '\0');
    FixCrc(out, 0);
    return out;
}

// An IHDR chunk: 8 bits, no interlacing.
inline std::string PngHeaderChunk(uint32_t width, uint32_t height, uint8_t colorType) {
    std::string header(13, '\0');
    PutBe(header, 0, width);
    PutBe(header, 4, height);
    header[8] = 8;
    header[9] = static_cast<char>(colorType);
    return Chunk("IHDR", header);
}

// `raw` deflated in one zlib stream.
inline std::string Deflated(const std::string& raw) {
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    std::string packed(size, '\0');
    compress(reinterpret_cast<Bytef*>(packed.data()), &size,
             reinterpret_cast<const Bytef*>(raw.data()), static_cast<uLong>(raw.size()));
    packed.resize(size);
    return packed;
}
