// Drawing screen set-up and the presentation at the end of every frame.
#include "Main.h"

#include "AssetTable.h"
#include "SpriteFromImage.h"
#include "platform/PlatformSprite.h"
#include "platform/PlatformWindow.h"

int32_t ScreenDivisor() {
    return SharpDisplay == 1 ? 1 : Zoom;
}

void SetupScreen(int32_t window, int32_t zoom, int32_t divisor) {
    const int32_t innerW = PlatWindowInnerWidth(window);
    const int32_t innerH = PlatWindowInnerHeight(window);
    const int32_t w = innerW - innerW % (2 * zoom);
    const int32_t h = innerH - innerH % (2 * zoom);
    if (w != LastScreenWidth || h != LastScreenHeight) {
        LastScreenWidth = w;
        LastScreenHeight = h;
        // A window can't have an empty inner area; below 2 x zoom it keeps its
        // size and the screen is empty until the window grows again.
        if (w > 0 && h > 0) PlatWindowSetInnerSize(window, w, h);
    }
    PlatScreenOpen(window, w / divisor, h / divisor);
    PlatSpriteQuality(0);
    SetSpriteBackfaceCulling(0);
    PlatSpriteColorKey(0xFF00FF);
    for (int32_t n = 1; n <= 9; n++) SpriteFromImage(n, n, PlatSpriteAlphaFlag);
}

// The part of the screen a frame shows: in the sharp mode the middle that is
// magnified over the whole screen, else all of it.
static void ShownRect(int32_t* x, int32_t* y, int32_t* w, int32_t* h) {
    const int32_t sw = PlatScreenWidth();
    const int32_t sh = PlatScreenHeight();
    const int32_t z = Zoom;
    *x = 0;
    *y = 0;
    *w = sw;
    *h = sh;
    if (SharpDisplay == 1) {
        *x = sw / 2 - sw / (2 * z);
        *y = sh / 2 - sh / (2 * z);
        *w = sw / z;
        *h = sh / z;
    }
}

void LimitDrawingToShown() {
    int32_t x = 0, y = 0, w = 0, h = 0;
    ShownRect(&x, &y, &w, &h);
    PlatScreenLimitDrawing(x, y, w, h);
}

void PresentFrame() {
    const int32_t w = PlatScreenWidth();
    const int32_t h = PlatScreenHeight();
    // At zoom 1 the magnification would copy every pixel onto itself.
    if (SharpDisplay == 1 && Zoom > 1) {
        int32_t x = 0, y = 0, gw = 0, gh = 0;
        ShownRect(&x, &y, &gw, &gh);
        PlatSpriteQuality(0);
        PlatSpriteGrab(SpriteScreenGrab, x, y, gw, gh);
        PlatScreenLimitDrawing(0, 0, w, h);
        PlatSpriteDisplaySize(SpriteScreenGrab, w, h);
        PlatSpriteDisplay(SpriteScreenGrab, 0, 0);
        PlatSpriteDisplaySize(SpriteScreenGrab, -1, -1);
    }
    PlatScreenFlip();
    PlatScreenClear(BackgroundColor);
}
