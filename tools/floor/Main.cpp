// The floor of a frame's cost on a rendering back-end: each frame clears,
// draws one window-sized quad from a 1536 x 768 texture and presents, with
// nothing else, through the same sprite screen the game uses. The game's
// frame on the same back-end in the same window is measured against it
// (bench/frame_cpu.sh).
//   vrem_floor_<back-end> --frames N [--size WxH]   (default 800x600)
#include "platform/PlatformImage.h"
#include "platform/PlatformSprite.h"
#include "platform/PlatformWindow.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr int TextureWidth = 1536;
constexpr int TextureHeight = 768;

// A 24-bit BMP of the texture: a pattern, so the texture is not one colour.
std::string PatternBmp() {
    const int rowBytes = TextureWidth * 3;
    const uint32_t pixelBytes = uint32_t(rowBytes) * TextureHeight;
    std::string bmp(54 + pixelBytes, '\0');
    auto put = [&bmp](size_t at, uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) bmp[at + size_t(i)] = char((v >> (8 * i)) & 0xFF);
    };
    bmp[0] = 'B';
    bmp[1] = 'M';
    put(2, 54 + pixelBytes, 4);
    put(10, 54, 4);
    put(14, 40, 4);
    put(18, TextureWidth, 4);
    put(22, TextureHeight, 4);
    put(26, 1, 2);
    put(28, 24, 2);
    for (int y = 0; y < TextureHeight; ++y)
        for (int x = 0; x < TextureWidth; ++x) {
            const size_t at = 54 + size_t(y) * size_t(rowBytes) + size_t(x) * 3;
            bmp[at] = char(x * 7 + y);
            bmp[at + 1] = char(x ^ y);
            bmp[at + 2] = char(y * 3);
        }
    return bmp;
}

[[noreturn]] void Usage(const char* why) {
    std::fprintf(stderr, "vrem_floor: %s\nusage: vrem_floor --frames N [--size WxH]\n", why);
    std::exit(2);
}

} // namespace

int main(int argc, char** argv) {
    long frames = -1;
    int width = 800, height = 600;
    for (int i = 1; i < argc; ++i) {
        const bool hasValue = i + 1 < argc;
        if (std::strcmp(argv[i], "--frames") == 0 && hasValue) {
            char* end = nullptr;
            frames = std::strtol(argv[++i], &end, 10);
            if (*end != '\0' || frames < 0) Usage("--frames needs a whole number");
        } else if (std::strcmp(argv[i], "--size") == 0 && hasValue) {
            if (std::sscanf(argv[++i], "%dx%d", &width, &height) != 2 || width < 1 || height < 1 ||
                width > 16384 || height > 16384)
                Usage("--size needs WIDTHxHEIGHT");
        } else {
            Usage("unknown option");
        }
    }
    if (frames < 0) Usage("--frames N is required");

    PlatSpriteInit();
    if (!PlatWindowOpen(1, "vrem floor", width, height, PlatStyleGameWindow)) {
        std::fprintf(stderr, "vrem_floor: cannot open a window\n");
        return 1;
    }
    PlatScreenOpen(1, width, height);
    PlatScreenSetPacing(false);
    const std::string bmp = PatternBmp();
    if (!PlatImageLoadMemory(1, bmp.data(), int64_t(bmp.size()))) return 1;
    PlatSpriteCreate(1, TextureWidth, TextureHeight, PlatSpriteAlphaFlag);
    PlatSpriteDrawImage(1, 1);
    PlatSpriteDisplaySize(1, width, height);
    PlatScreenClear(0);
    for (long frame = 0; frame < frames; ++frame) {
        PlatEvent event;
        while (PlatNextEvent(&event)) {
        }
        PlatSpriteDisplay(1, 0, 0);
        PlatScreenFlip();
        PlatScreenClear(0);
    }
    PlatScreenEnd();
    PlatSpritesEnd();
    PlatWindowsEnd();
    PlatImagesEnd();
    return 0;
}
