// Writers of hostile data files: well-formed enough to reach deep into the
// decoders, declaring or holding far more than the game's budget allows.
// The end-to-end test and the start-up benchmark share them; BMP, WAV, Ogg
// and zip files come from the writers every test uses.
#pragma once
#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "BmpTestFiles.h"
#include "SoundTestFiles.h"
#include "ZipTestFiles.h"

namespace hostile {

// Appends `v` as four bytes, most significant first.
inline void PutBe32(std::string& out, uint32_t v) {
    for (int i = 3; i >= 0; i--) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// A PNG chunk: length, type, data and CRC; `length` is what the chunk
// declares, whatever `data` holds.
inline std::string PngChunk(const char* type, const std::string& data, uint32_t length) {
    std::string out;
    PutBe32(out, length);
    std::string body = std::string(type, 4) + data;
    out += body;
    PutBe32(out, static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()),
                                             static_cast<uInt>(body.size()))));
    return out;
}
inline std::string PngChunk(const char* type, const std::string& data) {
    return PngChunk(type, data, static_cast<uint32_t>(data.size()));
}

inline const std::string PngSignature = std::string("\x89PNG\r\n\x1a\n", 8);

// IHDR data for a `width` x `height` image of `colorType` at 8 bits.
inline std::string PngHeader(uint32_t width, uint32_t height, uint8_t colorType) {
    std::string ihdr;
    PutBe32(ihdr, width);
    PutBe32(ihdr, height);
    ihdr += std::string{8, static_cast<char>(colorType), 0, 0, 0};
    return ihdr;
}

// A palette PNG of `width` x `height` written to `path` a row at a time, so
// that neither the file's pixels nor its raw data are ever held whole:
// `row(y, out)` fills the palette indices of row y. The palette is `colors`
// (RGB, RGB, ...) and every entry is opaque through tRNS, so the image
// carries transparency.
inline void WritePalettePng(const std::string& path, uint32_t width, uint32_t height,
                            const std::string& colors,
                            const std::function<void(uint32_t, uint8_t*)>& row) {
    std::ofstream f(path, std::ios::binary);
    f << PngSignature << PngChunk("IHDR", PngHeader(width, height, 3)) << PngChunk("PLTE", colors)
      << PngChunk("tRNS", std::string(colors.size() / 3, '\xff'));
    z_stream z{};
    if (deflateInit(&z, 1) != Z_OK) throw std::runtime_error("deflateInit");
    std::vector<uint8_t> raw(width + 1);
    std::vector<uint8_t> out(1 << 16);
    auto drain = [&](int flush) {
        do {
            z.next_out = out.data();
            z.avail_out = static_cast<uInt>(out.size());
            deflate(&z, flush);
            const size_t n = out.size() - z.avail_out;
            if (n > 0) f << PngChunk("IDAT", std::string(reinterpret_cast<char*>(out.data()), n));
        } while (z.avail_out == 0);
    };
    for (uint32_t y = 0; y < height; y++) {
        raw[0] = 0; // no filter
        row(y, raw.data() + 1);
        z.next_in = raw.data();
        z.avail_in = static_cast<uInt>(raw.size());
        drain(Z_NO_FLUSH);
    }
    drain(Z_FINISH);
    deflateEnd(&z);
    f << PngChunk("IEND", "");
    if (!f) throw std::runtime_error("cannot write " + path);
}

// Writes a fully opaque one-colour palette PNG of `width` x `height`.
inline void WriteSolidPng(const std::string& path, uint32_t width, uint32_t height) {
    WritePalettePng(path, width, height, std::string("\x20\x80\xe0", 3),
                    [width](uint32_t, uint8_t* out) { std::memset(out, 0, width); });
}

// A 46-byte PNG: signature, the header of a 1 x 1 grey image and the start
// of a chunk of `type` declaring 2 GiB, of which 5 bytes are there.
inline std::string PngWithHugeChunk(const char* type) {
    std::string out = PngSignature + PngChunk("IHDR", PngHeader(1, 1, 0));
    PutBe32(out, 0x7FFFFFF0u);
    out += std::string(type, 4) + "abcde";
    return out;
}

// Deflate bits, least significant first.
struct BitWriter {
    std::string out;
    uint32_t acc = 0;
    int count = 0;
    void Put(uint32_t value, int bits) {
        for (int i = 0; i < bits; i++) {
            acc |= ((value >> i) & 1u) << count;
            if (++count == 8) {
                out.push_back(static_cast<char>(acc));
                acc = 0;
                count = 0;
            }
        }
    }
    // A Huffman code goes in from its most significant bit.
    void PutCode(uint32_t code, int bits) {
        for (int i = bits - 1; i >= 0; i--) Put((code >> i) & 1u, 1);
    }
    void Flush() {
        if (count > 0) out.push_back(static_cast<char>(acc));
        acc = 0;
        count = 0;
    }
};

// A 1 x 1 grey PNG whose image data is one fixed-Huffman deflate block
// holding the pixel's two bytes and then `copies` copies of 258 bytes, about
// 160 times what those bytes take: far more than the header allows.
inline std::string PngWithEndlessData(int64_t copies) {
    BitWriter bits;
    bits.out = std::string("\x78\x01", 2); // zlib header, no dictionary
    bits.Put(1, 1);                        // last block
    bits.Put(1, 2);                        // fixed codes
    bits.PutCode(0x30, 8);                 // literal 0: no filter
    bits.PutCode(0x30 + 7, 8);             // literal 7: the pixel
    auto copy = [&bits]() {
        bits.PutCode(0xC5, 8); // length 258
        bits.PutCode(0, 5);    // distance 1
    };
    // Eight copies take 13 whole bytes, the same from the second eight on.
    int64_t done = 0;
    for (; done < 8 && done < copies; done++) copy();
    if (copies - done >= 8) {
        const size_t before = bits.out.size();
        for (int i = 0; i < 8; i++) copy();
        const std::string eight = bits.out.substr(before);
        for (done += 8; copies - done >= 8; done += 8) bits.out += eight;
    }
    for (; done < copies; done++) copy();
    bits.PutCode(0, 7); // end of block
    bits.Flush();
    std::string out = PngSignature + PngChunk("IHDR", PngHeader(1, 1, 0));
    for (size_t at = 0; at < bits.out.size(); at += 1 << 20)
        out += PngChunk("IDAT", bits.out.substr(at, 1 << 20));
    return out + PngChunk("IEND", "");
}

// Mono Ogg Vorbis of `frames` frames of silence at `rate`, stream `serial`.
inline std::string SilentOgg(long rate, int64_t frames, int serial) {
    return MakeOgg(
        1, rate, frames, 0.0f, [](int64_t, int) { return 0.0f; }, serial);
}

// The Ogg CRC of a page (polynomial 0x04C11DB7, no reflection).
inline uint32_t OggCrc(const unsigned char* data, size_t length) {
    uint32_t crc = 0;
    for (size_t i = 0; i < length; i++) {
        crc ^= static_cast<uint32_t>(data[i]) << 24;
        for (int b = 0; b < 8; b++) crc = crc & 0x80000000u ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
    }
    return crc;
}

// `ogg` (one stream) `links` times over, each copy a stream of its own: a
// chained file of `links` links.
inline std::string ChainedOgg(const std::string& ogg, int links) {
    std::string out;
    out.reserve(ogg.size() * static_cast<size_t>(links));
    for (int link = 0; link < links; link++) {
        std::string copy = ogg;
        for (size_t at = 0; at + 27 <= copy.size();) {
            auto* page = reinterpret_cast<unsigned char*>(&copy[at]);
            const size_t segments = page[26];
            size_t length = 27 + segments;
            for (size_t s = 0; s < segments; s++) length += page[27 + s];
            const uint32_t serial = 1000u + static_cast<uint32_t>(link);
            std::memcpy(page + 14, &serial, 4); // little-endian machines only
            std::memset(page + 22, 0, 4);
            const uint32_t crc = OggCrc(page, length);
            for (int i = 0; i < 4; i++) page[22 + i] = static_cast<unsigned char>(crc >> (8 * i));
            at += length;
        }
        out += copy;
    }
    return out;
}

// An Ogg Vorbis file whose set-up header declares 256 codebooks of 2^23 - 1
// entries each, in a dozen bytes per codebook: a decoder that believes it
// allocates 2 GiB before it finds the header cut short.
inline std::string OggWithHugeCodebooks() {
    BitWriter id;
    id.out = std::string("\x01vorbis", 7);
    id.Put(0, 32);     // version
    id.Put(1, 8);      // channels
    id.Put(44100, 32); // rate
    id.Put(0, 32);
    id.Put(64000, 32);
    id.Put(0, 32);
    id.Put(8, 4);  // short blocks of 256
    id.Put(11, 4); // long blocks of 2048
    id.Put(1, 1);  // framing
    id.Flush();
    BitWriter comments;
    comments.out = std::string("\x03vorbis", 7);
    comments.Put(0, 32);
    comments.Put(0, 32);
    comments.Put(1, 1);
    comments.Flush();
    BitWriter setup;
    setup.out = std::string("\x05vorbis", 7);
    setup.Put(255, 8); // 256 codebooks
    const uint32_t entries = (1u << 23) - 1;
    for (int book = 0; book < 256; book++) {
        setup.Put(0x564342, 24);
        setup.Put(1, 16); // dimensions
        setup.Put(entries, 24);
        setup.Put(1, 1);        // ordered lengths
        setup.Put(22, 5);       // starting at 23 bits
        setup.Put(entries, 23); // every entry that long
        setup.Put(0, 4);        // no values
    }
    setup.Flush();
    return MakeOggPackets({id.out, comments.out, setup.out}, 77);
}

// An end of central directory record declaring `entries` entries and a
// directory of `bytes` bytes at offset 0.
inline std::string ZipEndRecord(uint16_t entries, uint32_t bytes) {
    std::string out = "PK\x05\x06";
    PutLe(out, 0, 4);
    PutLe(out, entries, 2);
    PutLe(out, entries, 2);
    PutLe(out, bytes, 4);
    PutLe(out, 0, 4);
    PutLe(out, 0, 2);
    return out;
}

} // namespace hostile
