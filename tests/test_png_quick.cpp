// The quick decoder of plain 8-bit RGB and RGBA PNGs: it decodes what it
// takes to the pixels libpng gives, and every file, damaged or odd, passes or
// fails exactly as it does through libpng alone; large images run its two
// threads, whose failures must end both.
#include <gtest/gtest.h>

#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "PngChunks.h"
#include "TestSupport.h"
#include "platform/PlatformImage.h"
#include "platform/common/PlatImageInternal.h"

namespace fs = std::filesystem;

namespace {

struct Layout {
    uint32_t width, height;
    bool alpha;
    size_t Bpp() const { return alpha ? 4 : 3; }
    size_t Stride() const { return 1 + width * Bpp(); }
};

// Sample `c` of pixel (x, y): smooth slopes with small noise, so that every
// filter has work and the Paeth predictor meets ties.
uint8_t Sample(uint32_t x, uint32_t y, size_t c) {
    const uint32_t noise = ((x + 1) * 2654435761u ^ (y + 1) * 40503u ^ uint32_t(c) * 97u) >> 13;
    return static_cast<uint8_t>(x / 3 + y * 5 + c * 70 + (noise & 7));
}

// The PNG standard's predictor, as written there.
int PaethOf(int a, int b, int c) {
    const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    if (pa <= pb && pa <= pc) return a;
    return pb <= pc ? b : c;
}

// The image's rows as a PNG encoder writes them, row y with filter
// filterOf(y) (a value over 4 is written as it is).
std::string FilteredRows(const Layout& l, const std::function<int(uint32_t)>& filterOf) {
    const size_t bpp = l.Bpp(), bytes = l.Stride() - 1;
    std::string out;
    std::vector<uint8_t> prior(bytes, 0), row(bytes);
    for (uint32_t y = 0; y < l.height; y++) {
        for (size_t i = 0; i < bytes; i++) row[i] = Sample(uint32_t(i / bpp), y, i % bpp);
        const int filter = filterOf(y);
        out += static_cast<char>(filter);
        for (size_t i = 0; i < bytes; i++) {
            const int a = i >= bpp ? row[i - bpp] : 0, b = prior[i];
            const int c = i >= bpp ? prior[i - bpp] : 0;
            const int predicted = filter == 1   ? a
                                  : filter == 2 ? b
                                  : filter == 3 ? (a + b) / 2
                                  : filter == 4 ? PaethOf(a, b, c)
                                                : 0;
            out += static_cast<char>(row[i] - predicted);
        }
        prior = row;
    }
    return out;
}

int EveryFilter(uint32_t y) {
    return int(y % 5);
}

// A PNG of the layout around the given chunks of image data.
std::string PngWith(const Layout& l, const std::string& middle, const std::string& tail = "") {
    return PngSignature() + PngHeaderChunk(l.width, l.height, l.alpha ? 6 : 2) + middle +
           Chunk("IEND", "") + tail;
}

std::string PlainPng(const Layout& l) {
    return PngWith(l, Chunk("IDAT", Deflated(FilteredRows(l, EveryFilter))));
}

// The data split into IDAT chunks of `size` bytes, with an empty one between.
std::string SplitData(const std::string& stream, size_t size) {
    std::string out;
    for (size_t at = 0; at < stream.size(); at += size)
        out += Chunk("IDAT", stream.substr(at, size)) + Chunk("IDAT", "");
    return out;
}

// The rows deflated with a full flush after each, so blocks end everywhere.
std::string FlushedRows(const Layout& l) {
    const std::string raw = FilteredRows(l, EveryFilter);
    z_stream z{};
    deflateInit(&z, 6);
    std::string out(compressBound(uLong(raw.size())) + l.height * 16, '\0');
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    for (uint32_t y = 0; y < l.height; y++) {
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(raw.data())) + y * l.Stride();
        z.avail_in = uInt(l.Stride());
        deflate(&z, y + 1 == l.height ? Z_FINISH : Z_FULL_FLUSH);
    }
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// What a load gave: whether it loaded and what it holds.
struct Loaded {
    bool ok = false;
    int width = 0, height = 0;
    bool transparency = false;
    std::vector<uint8_t> rgba;
    bool operator==(const Loaded&) const = default;
};

Loaded Load(const std::string& bytes, bool quick) {
    PngQuickOn = quick;
    Loaded out;
    out.ok = PlatImageLoadMemory(1, bytes.data(), int64_t(bytes.size()));
    PngQuickOn = true;
    if (!out.ok) return out;
    out.width = PlatImageWidth(1);
    out.height = PlatImageHeight(1);
    out.transparency = PlatImageHasTransparency(1);
    const uint8_t* p = PlatImageRGBA(1);
    out.rgba.assign(p, p + size_t(out.width) * out.height * 4);
    return out;
}

// True when the quick decoder takes the file and decodes it itself.
bool DecodedQuickly(const std::string& bytes) {
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
    PngQuickHeader header;
    size_t start = 0, end = 0;
    if (!PngQuickTakes(data, bytes.size(), &header, &start, &end)) return false;
    std::vector<uint8_t> rgba(size_t(header.width) * header.height * 4);
    return PngQuickDecode(data, start, end, header, rgba.data());
}

class PngQuick : public ::testing::Test {
  protected:
    void SetUp() override { PlatImageRegisterPng(); }
    void TearDown() override { PlatImagesEnd(); }
};

enum class Outcome { Loads, Refused, AsLibpng };

struct Case {
    std::string what;
    std::string bytes;
    bool quick;      // the quick decoder decodes it itself
    Outcome outcome; // AsLibpng: whatever libpng alone makes of it
};

// Plain files, files it leaves to libpng, and damage, for one layout.
std::vector<Case> CasesFor(const Layout& l) {
    const std::string rows = FilteredRows(l, EveryFilter);
    const std::string stream = Deflated(rows);
    const std::string data = Chunk("IDAT", stream);
    std::string badAdler = stream;
    badAdler.back() = char(badAdler.back() ^ 1);
    std::string damaged = stream;
    damaged[stream.size() / 3] = char(damaged[stream.size() / 3] ^ 0x5A);
    std::string badIdatCrc = data;
    badIdatCrc.back() = char(badIdatCrc.back() ^ 1);
    std::string badText = Chunk("tEXt", std::string("Comment\0x", 9));
    badText.back() = char(badText.back() ^ 1);
    const auto filterIn = [&](uint32_t row) {
        return Deflated(FilteredRows(l, [row](uint32_t y) { return y == row ? 5 : 2; }));
    };
    const std::string nextRow = rows.substr(0, l.Stride());
    return {
        {"every filter", PlainPng(l), true, Outcome::Loads},
        {"blocks flushed after every row", PngWith(l, Chunk("IDAT", FlushedRows(l))), true,
         Outcome::Loads},
        {"data split into small chunks", PngWith(l, SplitData(stream, 7)), true, Outcome::Loads},
        {"ancillary chunks around the data, one with a bad CRC",
         PngWith(l,
                 Chunk("tEXt", std::string("Title\0v", 7)) + Chunk("vrEm", "x") + data + badText),
         true, Outcome::Loads},
        {"bytes after IEND", PngWith(l, data, "trailing"), true, Outcome::Loads},
        {"a row more than the header allows", PngWith(l, Chunk("IDAT", Deflated(rows + nextRow))),
         false, Outcome::Refused},
        {"one byte more", PngWith(l, Chunk("IDAT", Deflated(rows + '\0'))), false,
         Outcome::Refused},
        {"a row short",
         PngWith(l, Chunk("IDAT", Deflated(rows.substr(0, rows.size() - l.Stride())))), false,
         Outcome::Refused},
        {"an unknown filter in the first row", PngWith(l, Chunk("IDAT", filterIn(0))), false,
         Outcome::Refused},
        {"an unknown filter in the middle row", PngWith(l, Chunk("IDAT", filterIn(l.height / 2))),
         false, Outcome::Refused},
        {"an unknown filter in the last row", PngWith(l, Chunk("IDAT", filterIn(l.height - 1))),
         false, Outcome::Refused},
        {"damaged deflate data", PngWith(l, Chunk("IDAT", damaged)), false, Outcome::Refused},
        {"a bad IDAT CRC", PngWith(l, badIdatCrc), false, Outcome::Refused},
        {"no IEND", PngSignature() + PngHeaderChunk(l.width, l.height, l.alpha ? 6 : 2) + data,
         false, Outcome::Refused},
        {"a bad checksum", PngWith(l, Chunk("IDAT", badAdler)), false, Outcome::AsLibpng},
        {"bytes after the stream in its chunk", PngWith(l, Chunk("IDAT", stream + "xyz")), false,
         Outcome::AsLibpng},
        {"an IDAT after the stream", PngWith(l, data + Chunk("IDAT", "xyz")), false,
         Outcome::AsLibpng},
        {"a text chunk between IDAT chunks",
         PngWith(l, Chunk("IDAT", stream.substr(0, 9)) + Chunk("tEXt", std::string("A\0b", 3)) +
                        Chunk("IDAT", stream.substr(9))),
         false, Outcome::AsLibpng},
        {"a palette in a colour image", PngWith(l, Chunk("PLTE", std::string(6, '\x40')) + data),
         false, Outcome::Loads},
        {"a transparency chunk", PngWith(l, Chunk("tRNS", std::string(6, '\0')) + data), false,
         Outcome::Loads},
    };
}

// Each case once through the quick decoder and once through libpng alone.
void CheckCases(const Layout& l) {
    for (const Case& c : CasesFor(l)) {
        SCOPED_TRACE(c.what);
        const Loaded quick = Load(c.bytes, true), slow = Load(c.bytes, false);
        EXPECT_EQ(DecodedQuickly(c.bytes), c.quick);
        EXPECT_TRUE(quick == slow) << "quick " << quick.ok << ", libpng " << slow.ok;
        if (c.outcome != Outcome::AsLibpng) {
            EXPECT_EQ(quick.ok, c.outcome == Outcome::Loads);
        }
    }
}

TEST_F(PngQuick, SmallImagesPassAndFailAsThroughLibpng) {
    for (const Layout& l : {Layout{1, 1, true}, Layout{5, 3, false}, Layout{13, 11, true}}) {
        SCOPED_TRACE(testing::Message() << l.width << "x" << l.height << " alpha " << l.alpha);
        CheckCases(l);
    }
}

// Large enough for inflating and unfiltering to run on two threads.
TEST_F(PngQuick, LargeImagesPassAndFailAsThroughLibpng) {
    for (const Layout& l : {Layout{600, 450, true}, Layout{700, 400, false}}) {
        SCOPED_TRACE(testing::Message() << l.width << "x" << l.height << " alpha " << l.alpha);
        CheckCases(l);
    }
}

TEST_F(PngQuick, PixelsAreTheImagesOwn) {
    for (const Layout& l : {Layout{5, 3, false}, Layout{600, 450, true}}) {
        const Loaded got = Load(PlainPng(l), true);
        ASSERT_TRUE(got.ok);
        EXPECT_EQ(got.transparency, l.alpha);
        for (uint32_t y = 0; y < l.height; y++)
            for (uint32_t x = 0; x < l.width; x++)
                for (size_t c = 0; c < 4; c++) {
                    const uint8_t want = c < l.Bpp() ? Sample(x, y, c) : 255;
                    ASSERT_EQ(got.rgba[(y * l.width + x) * 4 + c], want) << x << "," << y;
                }
    }
}

// The standard test images the quick decoder takes decode as through libpng.
TEST_F(PngQuick, PngSuiteDecodesAsThroughLibpng) {
    const std::string dir = VREM_TEST_SOURCE_DIR "/../../shared/pngsuite";
    if (!fs::is_directory(dir)) GTEST_SKIP() << dir << " is not there";
    int taken = 0;
    for (const auto& e : fs::directory_iterator(dir)) {
        if (e.path().extension() != ".png") continue;
        SCOPED_TRACE(e.path().string());
        const std::string bytes = ReadFileBytes(e.path().string());
        taken += DecodedQuickly(bytes) ? 1 : 0;
        EXPECT_TRUE(Load(bytes, true) == Load(bytes, false));
    }
    EXPECT_GE(taken, 10);
}

// The image data's checksum, summed apart from zlib, agrees with zlib's own
// across the lengths where its blocks and runs begin and end, for the bytes
// that make its sums largest, and continued from any value.
TEST(PngChecksum, AgreesWithZlib) {
    std::vector<uint8_t> noise(70000);
    uint32_t state = 12345;
    for (uint8_t& b : noise) b = static_cast<uint8_t>((state = state * 1103515245u + 12345u) >> 23);
    std::vector<uint8_t> full(noise.size(), 0xFF);
    for (const std::vector<uint8_t>* bytes : {&noise, &full})
        for (size_t length :
             {size_t{0}, size_t{1}, size_t{15}, size_t{16}, size_t{17}, size_t{5552}, size_t{16384},
              size_t{16385}, size_t{16 * 1024 * 3 + 7}, size_t{70000}})
            for (uint32_t start : {1u, 0xFFF0FFF0u, 0x12345678u}) {
                SCOPED_TRACE(testing::Message() << length << " bytes from " << start);
                EXPECT_EQ(PngAdler32(start, bytes->data(), length),
                          adler32_z(start, bytes->data(), length));
            }
}

} // namespace
