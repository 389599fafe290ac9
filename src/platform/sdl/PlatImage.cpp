// Numbered images kept as 8-bit RGBA: plain PNGs through the quick decoder,
// other PNGs through libpng, BMP through SDL; the budget they share.
#include "PlatformImage.h"

#include "common/PlatImageInternal.h"
#include "sdl/PlatImageStore.h"
#include "PlatformFiles.h"
#include "PlatformLimits.h"

#include <cstring>
#include <exception>
#include <future>
#include <memory>
#include <new>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

using Image = PlatStoredImage;

std::vector<Image> Images; // indexed by number
int64_t HeldPixels = 0;    // pixels of every loaded image together
bool PngRegistered = false;

} // namespace

bool PngQuickOn = true;
int PngDecodedAhead = 0;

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

} // namespace

bool PlatImageFits(int64_t width, int64_t height) {
    return Fits(width, height);
}

namespace {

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

// A file the quick decoder takes: its header and its run of image data.
struct QuickPng {
    PngQuickHeader header;
    size_t start = 0, end = 0;
};

// Whether the quick decoder takes the PNG bytes, as `png`.
bool TakenQuickly(const uint8_t* data, size_t length, QuickPng* png) {
    return PngQuickOn && PngQuickTakes(data, length, &png->header, &png->start, &png->end);
}

// Decodes a file the quick decoder took into `out`, the budget already
// checked; false for damage.
bool DecodeTaken(const uint8_t* data, const QuickPng& png, Image* out, bool twoThreads = true) {
    const PngQuickHeader& header = png.header;
    std::unique_ptr<uint8_t[]> pixels(new (std::nothrow)
                                          uint8_t[size_t{header.width} * header.height * 4]);
    if (!pixels || !PngQuickDecode(data, png.start, png.end, header, pixels.get(), twoThreads))
        return false;
    out->width = static_cast<int>(header.width);
    out->height = static_cast<int>(header.height);
    out->transparency = header.alpha;
    out->rgba = std::move(pixels);
    return true;
}

// Decodes PNG bytes into `out` through the quick decoder; false when it does
// not take them.
bool DecodePngQuickly(const uint8_t* data, size_t length, Image* out) {
    QuickPng png;
    return TakenQuickly(data, length, &png) && Fits(png.header.width, png.header.height) &&
           DecodeTaken(data, png, out);
}

// Decodes PNG bytes into `out`; false for any fault in the data.
bool DecodePng(const uint8_t* data, size_t length, Image* out) {
    return DecodePngQuickly(data, length, out) || PlatDecodeLibpng(data, length, out);
}

// Decodes an image in whichever format its first bytes name.
bool Decode(const uint8_t* data, size_t length, Image* out) {
    static const uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (length >= 8 && PngRegistered && std::memcmp(data, signature, 8) == 0)
        return DecodePng(data, length, out);
    if (length >= 2 && data[0] == 'B' && data[1] == 'M') return PlatDecodeBmp(data, length, out);
    return false;
}

} // namespace

void PlatImageRegisterPng() {
    PngRegistered = true;
#if defined(__GLIBC__)
    // The decoders' threads take their memory from the one heap: an arena of
    // a thread's own would keep what it freed, half a megabyte, to the end.
    mallopt(M_ARENA_MAX, 1);
#endif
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

namespace {

// An image decoding ahead of its turn (PlatImagesLoadMemory).
struct EarlyDecode {
    std::future<bool> decoded; // the quick decoder gave the image
    Image image;
};

// Whether the quick decoder takes `item`'s bytes, as `png`.
bool TakenQuickly(const PlatImageBytes& item, QuickPng* png) {
    const auto* data = static_cast<const uint8_t*>(item.data);
    return PngRegistered && data && item.length > 0 &&
           static_cast<uint64_t>(item.length) <= static_cast<uint64_t>(SIZE_MAX) &&
           TakenQuickly(data, static_cast<size_t>(item.length), png);
}

// The most pixels loading `item` can add beside those held: the header's for
// a file the quick decoder takes, the area limit for any other.
int64_t MostPixels(const PlatImageBytes& item) {
    QuickPng png;
    return TakenQuickly(item, &png) ? int64_t{png.header.width} * png.header.height
                                    : PlatImageMaxPixels;
}

// Starts decoding `item` on a second thread when it is a large plain PNG that
// fits beside everything held and everything `before` (loading in turn or
// ahead of it) may add: its turn then gives what a load in turn would, and
// nothing is allocated that the budget would refuse. Null otherwise.
std::unique_ptr<EarlyDecode> StartEarly(const PlatImageBytes& item, const PlatImageBytes& before) {
    QuickPng png;
    if (!PlatThreadsAvailable || !Slot(item.image) || !TakenQuickly(item, &png)) return nullptr;
    const int64_t pixels = int64_t{png.header.width} * png.header.height;
    if (pixels < int64_t{PngThreadPixels} || !SizeAllowed(png.header.width, png.header.height) ||
        HeldPixels + MostPixels(before) + pixels > PlatImageMaxTotalPixels)
        return nullptr;
    std::unique_ptr<EarlyDecode> early(new (std::nothrow) EarlyDecode);
    if (!early) return nullptr;
    try {
        const auto* data = static_cast<const uint8_t*>(item.data);
        Image* out = &early->image;
        early->decoded = std::async(
            std::launch::async, [data, png, out] { return DecodeTaken(data, png, out, false); });
    } catch (const std::exception&) {
        return nullptr; // no thread to be had: it waits its turn
    }
    PngDecodedAhead++;
    return early;
}

// Item `item`'s turn when it decoded ahead: held if the quick decoder gave it,
// loaded in turn otherwise.
bool TakeEarly(const PlatImageBytes& item, EarlyDecode* early) {
    Image* slot = Slot(item.image);
    Release(slot);
    if (!early->decoded.get()) return PlatImageLoadMemory(item.image, item.data, item.length);
    Hold(slot, std::move(early->image));
    return true;
}

} // namespace

void PlatImagesLoadMemory(const PlatImageBytes* items, size_t count, bool* loaded) {
    std::unique_ptr<EarlyDecode> ahead; // the next item, decoding ahead of its turn
    for (size_t i = 0; i < count; i++) {
        std::unique_ptr<EarlyDecode> mine = std::move(ahead);
        if (i + 1 < count) ahead = StartEarly(items[i + 1], items[i]);
        loaded[i] = mine ? TakeEarly(items[i], mine.get())
                         : PlatImageLoadMemory(items[i].image, items[i].data, items[i].length);
    }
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
