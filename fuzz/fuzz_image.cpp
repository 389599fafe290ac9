// libFuzzer target: an image loaded from memory, PNG or BMP as its first
// bytes say, then read back as the game reads it (a mask and pixels).
#include <cstddef>
#include <cstdint>

#include "Body.h"
#include "platform/PlatformImage.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    PlatImageRegisterPng();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (PlatImageLoadMemory(1, data, static_cast<int64_t>(size))) {
        const CollisionMask mask = MaskFromImage(1);
        PlatImagePixel(1, PlatImageWidth(1) - 1, PlatImageHeight(1) - 1);
    }
    PlatImagesEnd();
    return 0;
}
