// The sprite screen's operations, the same for every rendering back-end: they
// keep the records and settings and hand the back-end only what it must draw.
#include "PlatformImage.h"
#include "PlatformSprite.h"
#include "common/PlatPace.h"
#include "common/PlatSpriteBackend.h"
#include "common/PlatSpriteCommon.h"
#include "common/PlatSpriteTiles.h"
#include "common/PlatThreads.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <future>
#include <vector>

namespace {

// From this many pixels on, a picture's squares are worth a thread of their own.
constexpr int64_t SquaresThreadPixels = int64_t{1} << 18;

std::vector<uint8_t> KeyedPixels; // scratch of PlatSpriteDrawImage
bool PresentKept = false;         // the last present kept its picture
// A clear waits for the next draw, grab or flip, so that it covers the
// drawing limit in force then rather than the one before.
bool ClearPending = false;

// True when a display of `s` covers exactly one pixel with its one texel: an
// untransformed one-texel sprite shown at its own size.
bool OnePixel(const PlatSpriteRecord& s) {
    return s.texelKnown && !s.transformed && s.clipWidth == 1 && s.clipHeight == 1 &&
           (s.displayWidth == -1 || s.displayWidth == 1) &&
           (s.displayHeight == -1 || s.displayHeight == 1);
}

// True when a quad's pixels all fall outside the drawing limit: no pixel
// centre of it lies inside.
bool OutsideLimit(const PlatQuad& q) {
    if (!PlatScreen.limited) return false;
    const auto [x0, x1] = std::minmax({q.x[0], q.x[1], q.x[2], q.x[3]});
    const auto [y0, y1] = std::minmax({q.y[0], q.y[1], q.y[2], q.y[3]});
    return x1 <= float(PlatScreen.limitX0) || x0 >= float(PlatScreen.limitX1) ||
           y1 <= float(PlatScreen.limitY0) || y0 >= float(PlatScreen.limitY1);
}

// True when pixel (x, y) is on the screen and inside the drawing limit.
bool Drawable(int x, int y) {
    if (PlatScreen.limited)
        return x >= PlatScreen.limitX0 && y >= PlatScreen.limitY0 && x < PlatScreen.limitX1 &&
               y < PlatScreen.limitY1;
    return x >= 0 && y >= 0 && x < PlatScreen.width && y < PlatScreen.height;
}

// Whether the drawing limit leaves nothing to draw.
bool LimitEmpty() {
    return PlatScreen.limited &&
           (PlatScreen.limitX0 >= PlatScreen.limitX1 || PlatScreen.limitY0 >= PlatScreen.limitY1);
}

// Carries out a clear that waits.
void ClearNow() {
    if (!ClearPending) return;
    ClearPending = false;
    PlatTilesFlush();
    if (PlatScreen.shown && !LimitEmpty()) PlatBackendClear(PlatScreen.clearColor);
}

// Draws one display of `sprite` at (x, y); nothing for a missing sprite, an
// empty quad or one outside the drawing limit. A display of one opaque pixel
// goes to the back-end as a pixel; one that blends nothing in is left out.
void Display(int sprite, int x, int y, bool silhouette, const uint8_t color[4]) {
    const PlatSpriteRecord* s = PlatSpriteFind(sprite);
    if (!s || !PlatScreen.shown || LimitEmpty()) return;
    ClearNow();
    if (PlatTilesDisplay(sprite, *s, x, y, silhouette, color)) return;
    PlatTilesFlush();
    if (OnePixel(*s)) {
        const int alpha = s->texel[3] * color[3] / 255;
        if (alpha == 0) return;
        if (alpha == 255) {
            if (Drawable(x, y)) {
                const uint8_t* c = silhouette ? color : s->texel;
                PlatBackendDrawPixel(x, y, c[0] | uint32_t(c[1]) << 8 | uint32_t(c[2]) << 16);
            }
            return;
        }
    }
    PlatQuad quad;
    if (!PlatSpriteQuadAt(*s, x, y, &quad) || OutsideLimit(quad)) return;
    PlatBackendDrawQuad(sprite, *s, quad, silhouette, color,
                        color[3] == 255 && PlatTilesAllOpaque(sprite));
}

} // namespace

void PlatSpriteInit() {
    PlatBackendInit();
}

// Replaces the screen: no sprites, the settings kept, a new back buffer.
void PlatScreenOpen(int window, int width, int height) {
    PlatTilesFlush();
    PlatBackendReleaseSprites();
    PlatSpriteRecordsClear();
    PlatTilesForgetAll();
    PlatScreen.open = true;
    PlatScreen.window = window;
    PlatScreen.width = std::max(width, 0);
    PlatScreen.height = std::max(height, 0);
    PlatScreen.limited = false;
    ClearPending = false;
    PlatPaceReset();
    PlatBackendOpenScreen();
}

int PlatScreenWidth() {
    return PlatScreen.open ? PlatScreen.width : 0;
}

int PlatScreenHeight() {
    return PlatScreen.open ? PlatScreen.height : 0;
}

void PlatSpriteQuality(int quality) {
    PlatTilesFlush();
    PlatScreen.quality = quality;
}

void PlatSpriteColorKey(uint32_t color) {
    PlatScreen.colorKey = color & 0xFFFFFF;
}

// Makes an empty, transparent sprite; a bad number or size leaves it missing.
void PlatSpriteCreate(int sprite, int width, int height, int flags) {
    if (!PlatSpriteSlot(sprite)) return;
    PlatTilesFlush();
    PlatBackendReleaseSprite(sprite);
    PlatTilesForget(sprite);
    if (!PlatSpriteRecordMake(sprite, width, height, flags)) return;
    PlatSpriteRecord* s = PlatSpriteFind(sprite);
    PlatTilesMade(sprite, *s);
    s->texelKnown = width == 1 && height == 1; // transparent until drawn on
    if (width > 0 && height > 0) PlatBackendCreateSprite(sprite, *s);
}

// Copies the image's pixels into the sprite's top-left corner; without the
// alpha flag the sprite's colour key becomes transparent and the rest opaque.
void PlatSpriteDrawImage(int sprite, int image) {
    PlatSpriteRecord* s = PlatSpriteFind(sprite);
    const uint8_t* src = PlatImageRGBA(image);
    if (!s || !src) return;
    const int imageWidth = PlatImageWidth(image);
    const int w = std::min(s->width, imageWidth);
    const int h = std::min(s->height, PlatImageHeight(image));
    if (w <= 0 || h <= 0) return;
    PlatTilesFlush();
    const bool keyed = (s->flags & PlatSpriteAlphaFlag) == 0;
    // With the alpha flag whole rows are the image's own bytes: no copy.
    const uint8_t* pixels = src;
    if (keyed || w != imageWidth) {
        KeyedPixels.resize(size_t(w) * size_t(h) * 4);
        for (int y = 0; y < h; ++y) {
            const uint8_t* in = src + size_t(y) * size_t(imageWidth) * 4;
            uint8_t* out = KeyedPixels.data() + size_t(y) * size_t(w) * 4;
            for (int x = 0; x < w; ++x, in += 4, out += 4) {
                out[0] = in[0];
                out[1] = in[1];
                out[2] = in[2];
                const uint32_t rgb = in[0] | (uint32_t(in[1]) << 8) | (uint32_t(in[2]) << 16);
                out[3] = keyed ? (rgb == s->colorKey ? 0 : 255) : in[3];
            }
        }
        pixels = KeyedPixels.data();
    }
    if (s->texelKnown)
        for (int i = 0; i < 4; ++i) s->texel[i] = pixels[i];
    // A large picture's squares are read on a second thread while the
    // back-end uploads it: both passes go at the speed of one.
    std::future<void> squares;
    if (PlatThreadsAvailable && int64_t{w} * h >= SquaresThreadPixels) {
        try {
            squares =
                std::async(std::launch::async, [=] { PlatTilesWritten(sprite, *s, pixels, w, h); });
        } catch (const std::exception&) {
            // No thread to be had: read here after the upload.
        }
    }
    PlatBackendUploadSprite(sprite, *s, pixels, w, h);
    if (squares.valid())
        squares.get();
    else
        PlatTilesWritten(sprite, *s, pixels, w, h);
    // A level-sized scratch is not kept for the rest of the run.
    if (KeyedPixels.capacity() > (size_t(1) << 20)) std::vector<uint8_t>().swap(KeyedPixels);
}

// Remakes the sprite as the back buffer's rectangle, cut to the screen.
void PlatSpriteGrab(int sprite, int x, int y, int width, int height) {
    if (!PlatSpriteSlot(sprite)) return;
    PlatTilesFlush();
    PlatTilesForget(sprite);
    int x0 = 0, y0 = 0, w = 0, h = 0;
    PlatCutSpan(x, width, PlatScreen.width, &x0, &w);
    PlatCutSpan(y, height, PlatScreen.height, &y0, &h);
    PlatSpriteRecordMake(sprite, w, h, PlatSpriteAlphaFlag);
    if (w == 0 || h == 0) {
        PlatBackendReleaseSprite(sprite);
        return;
    }
    if (!PlatScreen.shown) return; // nothing was drawn to grab
    ClearNow();
    PlatBackendGrabSprite(sprite, *PlatSpriteFind(sprite), x0, y0);
    PlatTilesGrabbed(sprite, *PlatSpriteFind(sprite));
}

void PlatSpriteDisplay(int sprite, int x, int y) {
    static const uint8_t White[4] = {255, 255, 255, 255};
    Display(sprite, x, y, false, White);
}

void PlatSpriteDisplaySilhouette(int sprite, int x, int y, int opacity, uint32_t color) {
    const uint8_t c[4] = {PlatRed(color), PlatGreen(color), PlatBlue(color),
                          static_cast<uint8_t>(std::clamp(opacity, 0, 255))};
    Display(sprite, x, y, true, c);
}

// Presents what was drawn, then sleeps as far as the step rate needs. A
// window that cannot be seen presents nothing; a display whose refresh rate
// changed gets its presents' retrace wait anew.
void PlatScreenFlip() {
    if (PlatPaceRefreshChanged()) PlatBackendApplyPacing(PlatPaceWantedInterval());
    const bool shown = PlatPaceWindowShown(PlatScreen.window);
    PlatTilesFlush();
    ClearNow();
    if (PlatScreen.shown && shown) {
        PlatBackendPresent();
        PresentKept = PlatScreen.keepPresented;
    }
    PlatScreen.shown = shown;
    PlatPaceAfterFlip();
}

// The fill itself waits for the next draw, grab or flip.
void PlatScreenClear(uint32_t color) {
    PlatScreen.clearColor = color & 0xFFFFFF;
    ClearPending = PlatScreen.open;
}

// Sets the rectangle, cut to the screen, that drawing may stop at; the whole
// screen lifts the limit.
void PlatScreenLimitDrawing(int x, int y, int width, int height) {
    if (!PlatScreen.open) return;
    int x0 = 0, y0 = 0, w = 0, h = 0;
    PlatCutSpan(x, width, PlatScreen.width, &x0, &w);
    PlatCutSpan(y, height, PlatScreen.height, &y0, &h);
    const bool limited = w < PlatScreen.width || h < PlatScreen.height;
    if (limited == PlatScreen.limited &&
        (!limited || (x0 == PlatScreen.limitX0 && y0 == PlatScreen.limitY0 &&
                      x0 + w == PlatScreen.limitX1 && y0 + h == PlatScreen.limitY1)))
        return;
    PlatTilesFlush();
    PlatScreen.limited = limited;
    PlatScreen.limitX0 = x0;
    PlatScreen.limitY0 = y0;
    PlatScreen.limitX1 = x0 + w;
    PlatScreen.limitY1 = y0 + h;
    PlatBackendLimitDrawing();
}

void PlatScreenKeepPresented(bool on) {
    PlatScreen.keepPresented = on;
}

// Switches the present's retrace wait and the timer pacing together.
void PlatScreenSetPacing(bool on) {
    PlatScreen.pacing = on;
    PlatPaceReset();
    PlatBackendApplyPacing(PlatPaceWantedInterval());
}

bool PlatScreenReadPresented(std::vector<uint32_t>* pixels, int* width, int* height) {
    if (!pixels || !width || !height || !PresentKept) return false;
    return PlatBackendReadPresented(pixels, width, height);
}

// Releases every sprite; the screen stays.
void PlatSpritesEnd() {
    PlatTilesFlush();
    PlatBackendReleaseSprites();
    PlatSpriteRecordsClear();
    PlatTilesForgetAll();
}

// Releases the screen, its sprites and the back-end's video service.
void PlatScreenEnd() {
    PlatTilesFlush();
    PlatBackendEnd();
    PlatSpriteRecordsClear();
    PlatTilesForgetAll();
    PlatScreen.open = false;
    PlatScreen.width = 0;
    PlatScreen.height = 0;
}
