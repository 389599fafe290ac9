// BMP images through SDL's reader, their header checked against the budget
// first.
#include "sdl/PlatImageStore.h"

#include <SDL.h>
#include <cstring>
#include <new>

namespace {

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
    if (!PlatImageFits(width, height)) return false;
    // RLE data has no fixed size; other rows need at least their pixels.
    if (compression == 1 || compression == 2) return true;
    const uint64_t rows = static_cast<uint64_t>(height) * ((width * bits + 7) / 8);
    return GetLe(data + 10, 4) + rows <= length;
}

} // namespace

bool PlatDecodeBmp(const uint8_t* data, size_t length, PlatStoredImage* out) {
    if (length > static_cast<size_t>(INT32_MAX)) return false;
    if (!BmpHeaderFits(data, length)) return false;
    SDL_RWops* rw = SDL_RWFromConstMem(data, static_cast<int>(length));
    if (!rw) return false;
    SDL_Surface* loaded = SDL_LoadBMP_RW(rw, 1);
    if (!loaded) return false;
    bool transparency = loaded->format->Amask != 0;
    SDL_Surface* rgba = nullptr;
    if (PlatImageFits(loaded->w, loaded->h))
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
