// libFuzzer target: an image loaded from memory, PNG or BMP as its first
// bytes say, then read back as the game reads it (a mask and pixels). A PNG
// the quick decoder takes must load exactly as through libpng alone.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Body.h"
#include "platform/PlatformImage.h"
#include "platform/common/PlatImageInternal.h"

namespace {

// The image under number 1 as loaded from `data`: empty when it failed.
std::vector<uint8_t> LoadedPixels(const uint8_t* data, size_t size, bool quick) {
    PngQuickOn = quick;
    const bool ok = PlatImageLoadMemory(1, data, static_cast<int64_t>(size));
    PngQuickOn = true;
    if (!ok) return {};
    const size_t bytes = size_t(PlatImageWidth(1)) * size_t(PlatImageHeight(1)) * 4;
    std::vector<uint8_t> pixels(PlatImageRGBA(1), PlatImageRGBA(1) + bytes);
    pixels.push_back(PlatImageHasTransparency(1) ? 1 : 0);
    pixels.push_back(static_cast<uint8_t>(PlatImageWidth(1)));
    return pixels;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    PlatImageRegisterPng();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    PngQuickHeader header;
    size_t start = 0, end = 0;
    if (PngQuickTakes(data, size, &header, &start, &end) &&
        LoadedPixels(data, size, true) != LoadedPixels(data, size, false))
        std::abort();
    if (PlatImageLoadMemory(1, data, static_cast<int64_t>(size))) {
        const CollisionMask mask = MaskFromImage(1);
        PlatImagePixel(1, PlatImageWidth(1) - 1, PlatImageHeight(1) - 1);
    }
    PlatImagesEnd();
    return 0;
}
