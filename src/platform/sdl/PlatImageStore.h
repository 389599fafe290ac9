// What the image service's files share: an image as held, and the budget
// check of a new one beside those held.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>

struct PlatStoredImage {
    int width = 0;
    int height = 0;
    bool transparency = false;
    std::unique_ptr<uint8_t[]> rgba; // null while the number is empty
};

// True when a width x height image is allowed and fits beside the images
// held.
bool PlatImageFits(int64_t width, int64_t height);
// Decodes BMP bytes into `out` through SDL's reader; false when SDL refuses
// them or their header declares more than the budget allows.
bool PlatDecodeBmp(const uint8_t* data, size_t length, PlatStoredImage* out);
// Decodes PNG bytes into `out` through libpng; false for any fault in the
// data.
bool PlatDecodeLibpng(const uint8_t* data, size_t length, PlatStoredImage* out);
