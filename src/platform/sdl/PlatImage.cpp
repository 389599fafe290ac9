// Numbered images kept as 8-bit RGBA: PNG through libpng, BMP through SDL.
#include "PlatformImage.h"

#include "common/PlatImageInternal.h"
#include "PlatformFiles.h"
#include "PlatformLimits.h"

#include <SDL.h>
#include <csetjmp>
#include <cstring>
#include <exception>
#include <future>
#include <memory>
#include <new>
#include <png.h>
#include <vector>

namespace {

struct Image {
    int width = 0;
    int height = 0;
    bool transparency = false;
    std::unique_ptr<uint8_t[]> rgba; // null while the number is empty
};

// Ancillary chunks the decoder keeps (text, palettes, profiles): none is
// used, so these only bound what a file can make libpng hold.
constexpr png_alloc_size_t PngChunkMaxBytes = png_alloc_size_t{1} << 20;
constexpr png_uint_32 PngChunkMaxCount = 64;

std::vector<Image> Images; // indexed by number
int64_t HeldPixels = 0;    // pixels of every loaded image together
bool PngRegistered = false;

} // namespace

bool PngQuickOn = true;

namespace {

// The slot of a valid number, grown on demand; null for a bad number.
Image* Slot(int image) {
    if (image < 1 || image > PlatImageMaxNumber) return nullptr;
    if (static_cast<size_t>(image) >= Images.size()) Images.resize(static_cast<size_t>(image) + 1);
    return &Images[static_cast<size_t>(image)];
}

// The loaded image under a number, or null.
const Image* Loaded(int image) {
    if (image < 1 || static_cast<size_t>(image) >= Images.size()) return nullptr;
    const Image& img = Images[static_cast<size_t>(image)];
    return img.rgba ? &img : nullptr;
}

// True when a width x height image stays within the decoding limits.
bool SizeAllowed(int64_t width, int64_t height) {
    return width >= 1 && height >= 1 && width <= PlatImageMaxSide && height <= PlatImageMaxSide &&
           width * height <= PlatImageMaxPixels;
}

// True when a width x height image is allowed and fits beside the images
// already held.
bool Fits(int64_t width, int64_t height) {
    return SizeAllowed(width, height) && HeldPixels + width * height <= PlatImageMaxTotalPixels;
}

// Empties `slot`, giving its pixels back to the budget.
void Release(Image* slot) {
    if (slot->rgba) HeldPixels -= int64_t{slot->width} * slot->height;
    *slot = Image{};
}

// Moves `decoded` into the empty `slot` and counts its pixels.
void Hold(Image* slot, Image&& decoded) {
    HeldPixels += int64_t{decoded.width} * decoded.height;
    *slot = std::move(decoded);
}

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
void ReadPng(png_structp png, png_infop info, PngBuffers* buf, PngDataCheck* check, Image* out) {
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
    if (!Fits(width, height)) png_error(png, "too large");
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

// Decodes PNG bytes into `out` through the quick decoder; false when it does
// not take them.
bool DecodePngQuickly(const uint8_t* data, size_t length, Image* out) {
    PngQuickHeader header;
    size_t start = 0, end = 0;
    if (!PngQuickOn || !PngQuickTakes(data, length, &header, &start, &end) ||
        !Fits(header.width, header.height))
        return false;
    std::unique_ptr<uint8_t[]> pixels(new (std::nothrow)
                                          uint8_t[size_t{header.width} * header.height * 4]);
    if (!pixels || !PngQuickDecode(data, start, end, header, pixels.get())) return false;
    out->width = static_cast<int>(header.width);
    out->height = static_cast<int>(header.height);
    out->transparency = header.alpha;
    out->rgba = std::move(pixels);
    return true;
}

// Decodes PNG bytes into `out`; false for any fault in the data.
bool DecodePng(const uint8_t* data, size_t length, Image* out) {
    if (DecodePngQuickly(data, length, out)) return true;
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

// Little-endian value of `bytes` bytes at `p`.
uint32_t GetLe(const uint8_t* p, int bytes) {
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; i--) v = v << 8 | p[i];
    return v;
}

// True when the BMP header in `data` declares an image that fits the budget
// and, for uncompressed rows, holds all of them; read as SDL's reader reads
// it, so that the reader allocates nothing larger.
bool BmpHeaderFits(const uint8_t* data, size_t length) {
    if (length < 18) return false;
    const uint32_t headerSize = GetLe(data + 14, 4);
    int64_t width = 0, height = 0, bits = 0;
    uint32_t compression = 0; // uncompressed
    if (headerSize == 12 && length >= 26) {
        width = GetLe(data + 18, 2);
        height = GetLe(data + 20, 2);
        bits = GetLe(data + 24, 2);
    } else if (headerSize >= 40 && length >= 34) {
        width = static_cast<int32_t>(GetLe(data + 18, 4));
        height = static_cast<int32_t>(GetLe(data + 22, 4));
        bits = GetLe(data + 28, 2);
        compression = GetLe(data + 30, 4);
    }
    if (height < 0) height = -height;
    if (!Fits(width, height)) return false;
    // RLE data has no fixed size; other rows need at least their pixels.
    if (compression == 1 || compression == 2) return true;
    const uint64_t rows = static_cast<uint64_t>(height) * ((width * bits + 7) / 8);
    return GetLe(data + 10, 4) + rows <= length;
}

// Decodes BMP bytes into `out` through SDL's reader; false when SDL refuses them.
bool DecodeBmp(const uint8_t* data, size_t length, Image* out) {
    if (length > static_cast<size_t>(INT32_MAX)) return false;
    if (!BmpHeaderFits(data, length)) return false;
    SDL_RWops* rw = SDL_RWFromConstMem(data, static_cast<int>(length));
    if (!rw) return false;
    SDL_Surface* loaded = SDL_LoadBMP_RW(rw, 1);
    if (!loaded) return false;
    bool transparency = loaded->format->Amask != 0;
    SDL_Surface* rgba = nullptr;
    if (Fits(loaded->w, loaded->h))
        rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    if (!rgba) return false;
    size_t rowBytes = static_cast<size_t>(rgba->w) * 4;
    std::unique_ptr<uint8_t[]> pixels(new (std::nothrow) uint8_t[rowBytes * rgba->h]);
    bool ok = pixels != nullptr && SDL_LockSurface(rgba) == 0;
    if (ok) {
        for (int y = 0; y < rgba->h; y++)
            memcpy(pixels.get() + rowBytes * y,
                   static_cast<const uint8_t*>(rgba->pixels) + static_cast<size_t>(rgba->pitch) * y,
                   rowBytes);
        SDL_UnlockSurface(rgba);
        if (!transparency)
            for (size_t i = 3; i < rowBytes * rgba->h; i += 4) pixels[i] = 0xFF;
        out->width = rgba->w;
        out->height = rgba->h;
        out->transparency = transparency;
        out->rgba = std::move(pixels);
    }
    SDL_FreeSurface(rgba);
    return ok;
}

// Decodes an image in whichever format its first bytes name.
bool Decode(const uint8_t* data, size_t length, Image* out) {
    if (length >= 8 && PngRegistered && png_sig_cmp(data, 0, 8) == 0)
        return DecodePng(data, length, out);
    if (length >= 2 && data[0] == 'B' && data[1] == 'M') return DecodeBmp(data, length, out);
    return false;
}

} // namespace

void PlatImageRegisterPng() {
    PngRegistered = true;
}

bool PlatImageLoadMemory(int image, const void* data, int64_t length) {
    Image* slot = Slot(image);
    if (!slot) return false;
    // The old image goes first, so that its pixels count for the new one.
    Release(slot);
    Image decoded;
    bool ok = data && length > 0 &&
              static_cast<uint64_t>(length) <= static_cast<uint64_t>(SIZE_MAX) &&
              Decode(static_cast<const uint8_t*>(data), static_cast<size_t>(length), &decoded);
    if (ok) Hold(slot, std::move(decoded));
    return ok;
}

bool PlatImageLoadFile(int image, const std::string& path) {
    std::string bytes;
    if (!PlatReadFile(path, &bytes, PlatFileMaxBytes)) {
        if (Image* slot = Slot(image)) Release(slot);
        return false;
    }
    return PlatImageLoadMemory(image, bytes.data(), static_cast<int64_t>(bytes.size()));
}

bool PlatImageCreate(int image, int width, int height, int depth) {
    Image* slot = Slot(image);
    if (!slot) return false;
    Release(slot);
    if (!Fits(width, height)) return false;
    size_t count = static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
    std::unique_ptr<uint8_t[]> pixels(new (std::nothrow) uint8_t[count]);
    if (!pixels) return false;
    for (size_t i = 0; i < count; i += 4) {
        pixels[i] = pixels[i + 1] = pixels[i + 2] = 0;
        pixels[i + 3] = 0xFF;
    }
    Image blank;
    blank.width = width;
    blank.height = height;
    blank.transparency = depth == 32;
    blank.rgba = std::move(pixels);
    Hold(slot, std::move(blank));
    return true;
}

bool PlatImageExists(int image) {
    return Loaded(image) != nullptr;
}

int PlatImageWidth(int image) {
    const Image* img = Loaded(image);
    return img ? img->width : 0;
}

int PlatImageHeight(int image) {
    const Image* img = Loaded(image);
    return img ? img->height : 0;
}

uint32_t PlatImagePixel(int image, int x, int y) {
    const Image* img = Loaded(image);
    if (!img || x < 0 || y < 0 || x >= img->width || y >= img->height) return 0;
    const uint8_t* p = img->rgba.get() + (static_cast<size_t>(y) * img->width + x) * 4;
    uint32_t alpha = img->transparency ? p[3] : 0;
    return p[0] | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (alpha << 24);
}

bool PlatImageHasTransparency(int image) {
    const Image* img = Loaded(image);
    return img && img->transparency;
}

const uint8_t* PlatImageRGBA(int image) {
    const Image* img = Loaded(image);
    return img ? img->rgba.get() : nullptr;
}

void PlatImagesEnd() {
    Images.clear();
    Images.shrink_to_fit();
    HeldPixels = 0;
}
