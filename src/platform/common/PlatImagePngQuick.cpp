// The plainest PNGs decoded in one pass of zlib, without libpng; anything
// else, damage included, is left to libpng, which decides as it always did.
#include "common/PlatImageInternal.h"

#include <zlib.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <mutex>
#include <thread>
#include <memory>
#include <new>
#include <utility>

namespace {

// Chunks other than the image data that libpng reads at all are refused by it
// from this size on; such files go to libpng.
constexpr uint32_t ChunkMaxBytes = uint32_t{1} << 20;
// The same for their number: libpng's cache bound.
constexpr int AncillaryMax = 64;
// Image data inflated in one call, at most (a row at least): zlib copies the
// tail of every call's output into its window, all of it when calls are small.
constexpr size_t BatchBytes = size_t{1} << 17;
// The largest side libpng is allowed to decode here.
constexpr uint32_t SideMax = 8192;

uint32_t Be32(const uint8_t* p) {
    return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}

bool IsLetter(uint8_t c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// True when the chunk at `at` (its length already known to fit) has the CRC
// its type and data give.
bool CrcRight(const uint8_t* data, size_t at, uint32_t length) {
    uLong crc = crc32(0, data + at + 4, 4);
    // zlib takes lengths as uInt; a chunk's data stays below 2^31.
    crc = crc32(crc, data + at + 8, static_cast<uInt>(length));
    return static_cast<uint32_t>(crc) == Be32(data + at + 8 + length);
}

// The kinds of chunk the walk meets, as far as it cares.
enum class Kind { Header, Data, End, Ancillary, Other };

Kind KindOf(const uint8_t* type) {
    if (std::memcmp(type, "IHDR", 4) == 0) return Kind::Header;
    if (std::memcmp(type, "IDAT", 4) == 0) return Kind::Data;
    if (std::memcmp(type, "IEND", 4) == 0) return Kind::End;
    // tRNS changes the pixels; the others of lower case are skipped by libpng.
    if ((type[0] & 0x20) != 0 && std::memcmp(type, "tRNS", 4) != 0) return Kind::Ancillary;
    return Kind::Other;
}

// Reads IHDR; true for 8-bit RGB or RGBA, not interlaced, within the sides.
bool PlainHeader(const uint8_t* body, PngQuickHeader* header) {
    const uint32_t width = Be32(body), height = Be32(body + 4);
    const uint8_t depth = body[8], colorType = body[9];
    if (width == 0 || height == 0 || width > SideMax || height > SideMax) return false;
    if (depth != 8 || (colorType != 2 && colorType != 6)) return false;
    if (body[10] != 0 || body[11] != 0 || body[12] != 0) return false;
    header->width = width;
    header->height = height;
    header->alpha = colorType == 6;
    return true;
}

// The IDAT chunks in file order, handed to zlib one after another.
struct DataChunks {
    const uint8_t* data;
    size_t at;  // the next chunk to look at
    size_t end; // where the run of IDAT chunks ends

    // Points `z` at the next chunk's data with some; false when none is left.
    bool Feed(z_stream* z) {
        while (at < end) {
            const uint32_t length = Be32(data + at);
            const uint8_t* body = data + at + 8;
            at += 12 + size_t{length};
            if (length > 0) {
                z->next_in = const_cast<Bytef*>(body);
                z->avail_in = length;
                return true;
            }
        }
        return false;
    }
};

// The image data's deflate stream, fed from the IDAT chunks in turn. zlib
// leaves the checksum to the caller, whose own sum is faster (PngAdler32);
// the stream keeps the four bytes it ended with.
struct Stream {
    z_stream z{};
    DataChunks chunks;
    bool ready = false;
    bool ended = false;            // zlib has met the stream's end
    const uint8_t* body = nullptr; // the chunk data zlib reads
    uint8_t last[4] = {};          // the last bytes zlib took, the newest last

    Stream(const uint8_t* data, size_t start, size_t end) : chunks{data, start, end} {
        ready = inflateInit(&z) == Z_OK && inflateValidate(&z, 0) == Z_OK;
    }
    ~Stream() {
        if (ready) inflateEnd(&z);
    }
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;

    // Inflates up to `count` bytes into `out`, fewer only at the stream's end
    // or when the chunks run out; -1 for damaged data.
    int64_t Into(uint8_t* out, size_t count) {
        z.next_out = out;
        z.avail_out = static_cast<uInt>(count);
        while (z.avail_out > 0 && !ended) {
            // zlib may still hold output when its input is used up.
            const bool fed = z.avail_in > 0 || NextChunk();
            const int result = inflate(&z, Z_NO_FLUSH);
            if (result == Z_STREAM_END) {
                ended = true;
                Took(body, size_t(z.next_in - body));
                body = z.next_in;
            } else if (result == Z_BUF_ERROR && !fed)
                break;
            else if (result != Z_OK)
                return -1;
        }
        return static_cast<int64_t>(count - z.avail_out);
    }

    // True when the stream ended right after what was inflated, with the
    // checksum `adler`: nothing more inflates, and no compressed byte is left.
    bool EndsHere(uint32_t adler) {
        uint8_t spare = 0;
        return Into(&spare, 1) == 0 && ended && z.avail_in == 0 && !chunks.Feed(&z) &&
               Be32(last) == adler;
    }

  private:
    // Moves zlib on to the next chunk with data, keeping the end of the one
    // it used up.
    bool NextChunk() {
        Took(body, size_t(z.next_in - body));
        const bool fed = chunks.Feed(&z);
        body = z.next_in;
        return fed;
    }

    void Took(const uint8_t* bytes, size_t count) {
        for (size_t i = count > 4 ? count - 4 : 0; i < count; i++) {
            std::memmove(last, last + 1, 3);
            last[3] = bytes[i];
        }
    }
};

} // namespace

// Walks every chunk before decoding anything; see the header.
bool PngQuickTakes(const uint8_t* data, size_t length, PngQuickHeader* header, size_t* dataStart,
                   size_t* dataEnd) {
    static const uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (length < 8 || std::memcmp(data, signature, 8) != 0) return false;
    bool headerSeen = false, dataSeen = false, dataEnded = false;
    int ancillary = 0;
    for (size_t at = 8;;) {
        if (length - at < 12) return false;
        const uint32_t chunkLength = Be32(data + at);
        const uint8_t* type = data + at + 4;
        if (chunkLength > length - at - 12) return false;
        if (!IsLetter(type[0]) || !IsLetter(type[1]) || !IsLetter(type[2]) || !IsLetter(type[3]))
            return false;
        const Kind kind = KindOf(type);
        if (!headerSeen) {
            if (kind != Kind::Header || chunkLength != 13 || !CrcRight(data, at, 13) ||
                !PlainHeader(data + at + 8, header))
                return false;
            headerSeen = true;
        } else if (kind == Kind::Data) {
            const uint64_t rows =
                uint64_t{header->height} * (1 + uint64_t{header->width} * (header->alpha ? 4 : 3));
            if (dataEnded || (chunkLength > ChunkMaxBytes && chunkLength > rows) ||
                !CrcRight(data, at, chunkLength))
                return false;
            if (!dataSeen) *dataStart = at;
            dataSeen = true;
            *dataEnd = at + 12 + chunkLength;
        } else if (kind == Kind::End) {
            return dataSeen && chunkLength == 0 && CrcRight(data, at, 0);
        } else if (kind == Kind::Ancillary) {
            if (chunkLength > ChunkMaxBytes || ++ancillary > AncillaryMax) return false;
            dataEnded = dataSeen;
        } else {
            return false;
        }
        at += 12 + size_t{chunkLength};
    }
}

namespace {

// The rows of the image data in batches: one thread inflates a batch into
// one of two buffers while another unfilters the batch before it from the
// other; the halves cost about the same. Without a second thread both run
// here in turn.
class RowBatches {
  public:
    RowBatches(const uint8_t* data, size_t dataStart, size_t dataEnd, const PngQuickHeader& header,
               uint8_t* rgba)
        : stream_(data, dataStart, dataEnd), header_(header), rgba_(rgba),
          stride_(1 + size_t{header.width} * (header.alpha ? 4 : 3)),
          batch_(std::max<size_t>(1, BatchBytes / stride_)),
          count_((header.height + batch_ - 1) / batch_),
          buffers_(new (std::nothrow) uint8_t[2 * batch_ * stride_]),
          above_(new (std::nothrow) uint8_t[stride_]()) {}

    bool Decode(bool twoThreads) {
        if (!stream_.ready || !buffers_ || !above_) return false;
        std::thread inflater;
        if (twoThreads && PlatThreadsAvailable &&
            uint64_t{header_.width} * header_.height >= PngThreadPixels) {
            try {
                inflater = std::thread([this] { Inflate(); });
            } catch (const std::exception&) {
                // No thread to be had: both halves run here.
            }
        }
        if (!inflater.joinable()) {
            for (size_t k = 0; k < count_ && !failed_; k++) {
                failed_ = !InflateBatch(k) || !UnfilterBatch(k);
            }
            return !failed_ && stream_.EndsHere(adler_);
        }
        Unfilter();
        inflater.join();
        // The stream is this thread's again.
        return !failed_ && stream_.EndsHere(adler_);
    }

  private:
    size_t Rows(size_t k) const { return std::min<size_t>(batch_, header_.height - k * batch_); }
    uint8_t* Buffer(size_t k) { return buffers_.get() + (k % 2) * batch_ * stride_; }
    uint8_t* Pixels(size_t k) { return rgba_ + k * batch_ * header_.width * 4; }

    // Sums the batch while zlib's output is still in the cache.
    bool InflateBatch(size_t k) {
        const size_t bytes = Rows(k) * stride_;
        if (stream_.Into(Buffer(k), bytes) != int64_t(bytes)) return false;
        adler_ = PngAdler32(adler_, Buffer(k), bytes);
        return true;
    }

    bool UnfilterBatch(size_t k) {
        const size_t rows = Rows(k);
        uint8_t* first = Buffer(k);
        const size_t bytes = stride_ - 1;
        // RGBA rows are unfiltered into the pixels, where the row above stays.
        const uint8_t* above = header_.alpha && k > 0 ? Pixels(k) - bytes : above_.get();
        if (!PngRowsToRgba(header_, first, rows, above, Pixels(k))) return false;
        if (!header_.alpha) std::memcpy(above_.get(), first + (rows - 1) * stride_ + 1, bytes);
        return true;
    }

    // Does `step` on each batch in turn once `ready` allows it, counting the
    // batches done in `done` for the other thread; false once either failed.
    template <class Ready, class Step> bool Pass(Ready ready, Step step, size_t* done) {
        for (size_t k = 0; k < count_; k++) {
            {
                std::unique_lock<std::mutex> lock(mutex_);
                changed_.wait(lock, [&] { return failed_ || ready(k); });
                if (failed_) return false;
            }
            const bool ok = step(k);
            const std::lock_guard<std::mutex> lock(mutex_);
            failed_ = failed_ || !ok;
            *done = k + 1;
            changed_.notify_all();
            if (failed_) return false;
        }
        return true;
    }

    // The second thread: each batch once its buffer is free.
    void Inflate() {
        Pass([&](size_t k) { return unfiltered_ + 2 > k; },
             [&](size_t k) { return InflateBatch(k); }, &inflated_);
    }

    // This thread: each batch once it is inflated.
    void Unfilter() {
        Pass([&](size_t k) { return inflated_ > k; }, [&](size_t k) { return UnfilterBatch(k); },
             &unfiltered_);
    }

    Stream stream_;
    const PngQuickHeader header_;
    uint8_t* const rgba_;
    const size_t stride_; // a row in the file: its filter, then its bytes
    const size_t batch_;  // rows a batch
    const size_t count_;  // batches
    const std::unique_ptr<uint8_t[]> buffers_;
    const std::unique_ptr<uint8_t[]> above_; // an RGB batch's row above; zeros at first
    std::mutex mutex_;
    std::condition_variable changed_;
    size_t inflated_ = 0;   // batches inflated
    size_t unfiltered_ = 0; // batches unfiltered
    bool failed_ = false;
    uint32_t adler_ = 1; // the checksum of the rows inflated
};

} // namespace

bool PngQuickDecode(const uint8_t* data, size_t dataStart, size_t dataEnd,
                    const PngQuickHeader& header, uint8_t* rgba, bool twoThreads) {
    RowBatches batches(data, dataStart, dataEnd, header, rgba);
    return batches.Decode(twoThreads);
}
