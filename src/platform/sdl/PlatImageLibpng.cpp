// PNGs the quick decoder leaves, through libpng: within the budget's sizes
// and chunk limits, and refused when their image data inflates to more than
// their header allows.
#include "common/PlatImageInternal.h"
#include "sdl/PlatImageStore.h"
#include "PlatformLimits.h"

#include <csetjmp>
#include <cstring>
#include <exception>
#include <future>
#include <memory>
#include <new>
#include <png.h>

namespace {

// Ancillary chunks the decoder keeps (text, palettes, profiles): none is
// used, so these only bound what a file can make libpng hold.
constexpr png_alloc_size_t PngChunkMaxBytes = png_alloc_size_t{1} << 20;
constexpr png_uint_32 PngChunkMaxCount = 64;

struct PngSource {
    const uint8_t* data;
    size_t length;
    size_t pos;
};

// Buffers that must survive a longjmp out of libpng to be released.
struct PngBuffers {
    uint8_t* volatile pixels = nullptr;
    png_bytep* volatile rows = nullptr;
};

// From this many pixels on, the data check runs on a second thread: the rows
// bound libpng's own inflating, so it may decode them meanwhile.
constexpr int64_t ThreadedCheckPixels = int64_t{1} << 18;

// The check that the image data inflates to no more than the header allows
// (PngDataWithinHeader). It inflates the whole data once more, as long as
// decoding it; only png_read_end, which inflates whatever follows the last
// row, must wait for its answer.
struct PngDataCheck {
    std::future<bool> pending; // valid while the second thread checks
    bool within = true;

    // Starts the check for an image of `pixels`; false when a check made here
    // already failed.
    bool Start(const PngSource& src, int64_t pixels) {
        if (pixels >= ThreadedCheckPixels) {
            try {
                pending = std::async(std::launch::async, PngDataWithinHeader, src.data, src.length);
                return true;
            } catch (const std::exception&) {
                // No thread to be had: checked here instead.
            }
        }
        within = PngDataWithinHeader(src.data, src.length);
        return within;
    }

    bool Passed() {
        if (pending.valid()) within = pending.get();
        return within;
    }
};

// libpng's reader over a memory block; running out of data is an error.
void PngRead(png_structp png, png_bytep out, size_t count) {
    auto* src = static_cast<PngSource*>(png_get_io_ptr(png));
    if (count > src->length - src->pos) png_error(png, "truncated");
    memcpy(out, src->data + src->pos, count);
    src->pos += count;
}

// Silent error handler: back to the setjmp in DecodePng.
[[noreturn]] void PngFail(png_structp png, png_const_charp) {
    png_longjmp(png, 1);
}
void PngWarn(png_structp, png_const_charp) {}

// Reads the whole PNG as 8-bit RGBA into `buf`; errors leave through png_error.
void ReadPng(png_structp png, png_infop info, PngBuffers* buf, PngDataCheck* check,
             PlatStoredImage* out) {
    png_set_user_limits(png, PlatImageMaxSide, PlatImageMaxSide);
    png_set_chunk_malloc_max(png, PngChunkMaxBytes);
    png_set_chunk_cache_max(png, PngChunkMaxCount);
    // Only IHDR, PLTE, tRNS, IDAT and IEND are read; every other chunk is
    // skipped unread (gamma and the rest are ignored anyway).
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
    png_read_info(png, info);
    png_uint_32 width = 0, height = 0;
    int depth = 0, colorType = 0;
    png_get_IHDR(png, info, &width, &height, &depth, &colorType, nullptr, nullptr, nullptr);
    if (!PlatImageFits(width, height)) png_error(png, "too large");
    const auto* src = static_cast<const PngSource*>(png_get_io_ptr(png));
    if (!check->Start(*src, int64_t{width} * height)) png_error(png, "too much image data");
    bool trns = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    bool transparency = (colorType & PNG_COLOR_MASK_ALPHA) != 0 || trns;

    if (colorType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
    if (colorType == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(png);
    if (trns) png_set_tRNS_to_alpha(png);
    if (depth == 16) png_set_scale_16(png);
    if ((colorType & PNG_COLOR_MASK_COLOR) == 0) png_set_gray_to_rgb(png);
    if (!transparency) png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    size_t rowBytes = static_cast<size_t>(width) * 4;
    if (png_get_rowbytes(png, info) != rowBytes) png_error(png, "unexpected layout");

    buf->pixels = new (std::nothrow) uint8_t[rowBytes * height];
    buf->rows = new (std::nothrow) png_bytep[height];
    if (!buf->pixels || !buf->rows) png_error(png, "out of memory");
    for (png_uint_32 y = 0; y < height; y++) buf->rows[y] = buf->pixels + rowBytes * y;
    png_read_image(png, buf->rows);
    if (!check->Passed()) png_error(png, "too much image data");
    // A file cut short after its pixel data still counts as damaged.
    png_read_end(png, nullptr);

    out->width = static_cast<int>(width);
    out->height = static_cast<int>(height);
    out->transparency = transparency;
}

} // namespace

bool PlatDecodeLibpng(const uint8_t* data, size_t length, PlatStoredImage* out) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, PngFail, PngWarn);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    PngSource src{data, length, 0};
    png_set_read_fn(png, &src, PngRead);
    PngBuffers buf;
    // On the heap: what changes after setjmp must not live in this frame.
    const std::unique_ptr<PngDataCheck> check(new (std::nothrow) PngDataCheck);
    if (!check) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        // The second thread may still be reading the data.
        if (check->pending.valid()) check->pending.wait();
        delete[] buf.pixels;
        delete[] buf.rows;
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    ReadPng(png, info, &buf, check.get(), out);
    out->rgba.reset(buf.pixels);
    delete[] buf.rows;
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}
