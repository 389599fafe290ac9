// The render-target back-end's frame on its way to the window: one-pixel
// draws into a layer copied over the back frame in one go, the held-back
// magnification of a grab, the present and the read-back of what it showed.
#include "common/PlatSpriteBackend.h"
#include "sdl2d/PlatSdl2dState.h"

#include <SDL.h>
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// Forgets what was written into the layer without copying it (the back frame
// is cleared or replaced).
void DropPixels() {
    SDL_Rect& a = Sdl2d.pixelArea;
    if (!Sdl2d.pixels || a.w == 0) return;
    for (int y = 0; y < a.h; ++y)
        std::memset(Sdl2d.pixelRows + size_t(a.y + y) * size_t(Sdl2d.pixelPitch) + size_t(a.x) * 4,
                    0, size_t(a.w) * 4);
    SDL_UnlockTexture(Sdl2d.pixels);
    Sdl2d.pixelRows = nullptr;
    a = SDL_Rect{};
}

// The transparent layer for one-pixel draws, made on the software renderer
// when the first pixel is drawn (most frames and screens have none).
void MakePixelLayer() {
    const int w = PlatScreen.width, h = PlatScreen.height;
    Sdl2d.pixels = SDL_CreateTexture(Sdl2d.renderer, SDL_PIXELFORMAT_ARGB8888,
                                     SDL_TEXTUREACCESS_STREAMING, w, h);
    if (!Sdl2d.pixels) return;
    SDL_SetTextureBlendMode(Sdl2d.pixels, SDL_BLENDMODE_BLEND);
    void* rows = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(Sdl2d.pixels, nullptr, &rows, &pitch) != 0) {
        SDL_DestroyTexture(Sdl2d.pixels);
        Sdl2d.pixels = nullptr;
        return;
    }
    for (int y = 0; y < h; ++y)
        std::memset(static_cast<uint8_t*>(rows) + size_t(y) * size_t(pitch), 0, size_t(w) * 4);
    SDL_UnlockTexture(Sdl2d.pixels);
}

// A pixel as a copy of a white texel, tinted: renderers without the layer.
void DrawWhiteTexel(int x, int y, uint32_t color) {
    if (!Sdl2d.white) {
        const uint8_t texel[4] = {255, 255, 255, 255};
        Sdl2d.white = Sdl2dMakeStaticTexture(1, 1, texel);
        if (!Sdl2d.white) return;
    }
    Sdl2dUseTarget(Sdl2d.back);
    SDL_SetTextureColorMod(Sdl2d.white, PlatRed(color), PlatGreen(color), PlatBlue(color));
    SDL_SetTextureAlphaMod(Sdl2d.white, 255);
    const SDL_Rect to = {x, y, 1, 1};
    SDL_RenderCopy(Sdl2d.renderer, Sdl2d.white, nullptr, &to);
    ++PlatDrawCalls;
}

} // namespace

void Sdl2dFlushPixels() {
    SDL_Rect& a = Sdl2d.pixelArea;
    if (!Sdl2d.pixels || a.w == 0) return;
    SDL_UnlockTexture(Sdl2d.pixels);
    Sdl2d.pixelRows = nullptr;
    Sdl2dUseTarget(Sdl2d.back);
    SDL_RenderCopy(Sdl2d.renderer, Sdl2d.pixels, &a, &a);
    ++PlatDrawCalls;
    // Locking waits for the copy above, which reads the layer.
    void* rows = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(Sdl2d.pixels, &a, &rows, &pitch) == 0) {
        for (int y = 0; y < a.h; ++y)
            std::memset(static_cast<uint8_t*>(rows) + size_t(y) * size_t(pitch), 0,
                        size_t(a.w) * 4);
        SDL_UnlockTexture(Sdl2d.pixels);
    }
    a = SDL_Rect{};
}

void Sdl2dMaterialize() {
    if (!Sdl2d.magnify) return;
    Sdl2dUseTarget(Sdl2d.back);
    SDL_SetTextureColorMod(Sdl2d.magnify, 255, 255, 255);
    SDL_SetTextureAlphaMod(Sdl2d.magnify, 255);
    SDL_SetTextureScaleMode(Sdl2d.magnify, SDL_ScaleModeNearest);
    SDL_RenderCopy(Sdl2d.renderer, Sdl2d.magnify, &Sdl2d.magnifyFrom, nullptr);
    Sdl2d.magnify = nullptr;
}

// On the software renderer the pixel goes into the layer; elsewhere it is a
// copy of a white texel, tinted.
void PlatBackendDrawPixel(int x, int y, uint32_t color) {
    // A locked layer means only pixels were drawn since it was flushed: no
    // held-back magnification waits and the layer is where the pixel goes.
    if (!Sdl2d.pixelRows) {
        if (!Sdl2d.renderer || !Sdl2d.back) return;
        Sdl2dMaterialize();
        if (!Sdl2d.pixels && Sdl2d.software) MakePixelLayer();
        if (!Sdl2d.pixels) {
            DrawWhiteTexel(x, y, color);
            return;
        }
        void* rows = nullptr;
        if (SDL_LockTexture(Sdl2d.pixels, nullptr, &rows, &Sdl2d.pixelPitch) != 0) return;
        Sdl2d.pixelRows = static_cast<uint8_t*>(rows);
    }
    reinterpret_cast<uint32_t*>(Sdl2d.pixelRows + size_t(y) * size_t(Sdl2d.pixelPitch))[x] =
        0xFF000000u | uint32_t(PlatRed(color)) << 16 | uint32_t(PlatGreen(color)) << 8 |
        PlatBlue(color);
    SDL_Rect& a = Sdl2d.pixelArea;
    if (a.w == 0) {
        a = {x, y, 1, 1};
        return;
    }
    const int x1 = std::max(a.x + a.w, x + 1), y1 = std::max(a.y + a.h, y + 1);
    a.x = std::min(a.x, x);
    a.y = std::min(a.y, y);
    a.w = x1 - a.x;
    a.h = y1 - a.y;
}

// Presents the back buffer stretched over the window.
void PlatBackendPresent() {
    if (Sdl2d.renderer) {
        Sdl2dFlushPixels();
        Sdl2dUseTarget(nullptr);
        // Either copy covers the whole window: only without a frame does the
        // clear colour show.
        Sdl2d.presentedMagnify = Sdl2d.magnify;
        Sdl2d.presentedFrom = Sdl2d.magnifyFrom;
        if (Sdl2d.headless) {
            Sdl2d.magnify = nullptr;
        } else if (Sdl2d.magnify) {
            SDL_SetTextureScaleMode(Sdl2d.magnify, SDL_ScaleModeNearest);
            // A grab is opaque, so blending it would change nothing but the speed.
            SDL_SetTextureBlendMode(Sdl2d.magnify, SDL_BLENDMODE_NONE);
            SDL_RenderCopy(Sdl2d.renderer, Sdl2d.magnify, &Sdl2d.magnifyFrom, nullptr);
            SDL_SetTextureBlendMode(Sdl2d.magnify, SDL_BLENDMODE_BLEND);
            Sdl2d.magnify = nullptr;
        } else if (Sdl2d.back) {
            SDL_SetTextureScaleMode(Sdl2d.back, Sdl2dScaleMode(PlatScreen.quality));
            SDL_RenderCopy(Sdl2d.renderer, Sdl2d.back, nullptr, nullptr);
        } else {
            Sdl2dFillTarget(PlatScreen.clearColor);
        }
        SDL_GetRendererOutputSize(Sdl2d.renderer, &Sdl2d.presentedWidth, &Sdl2d.presentedHeight);
        Sdl2d.presentedClear = PlatScreen.clearColor;
        Sdl2d.presentedQuality = PlatScreen.quality;
        SDL_RenderPresent(Sdl2d.renderer);
        // A picture to be read back stays in the front frame; otherwise the
        // next frame is drawn where this one was, and no second frame is held.
        if (PlatScreen.keepPresented && !Sdl2d.front) Sdl2d.front = Sdl2dMakeFrame();
        if (PlatScreen.keepPresented && Sdl2d.front) std::swap(Sdl2d.back, Sdl2d.front);
        Sdl2d.presented = true;
    }
}

// Fills the back frame, or its part inside the drawing limit (the
// renderer's clear would ignore the clip rectangle).
void PlatBackendClear(uint32_t color) {
    if (!Sdl2d.renderer || !Sdl2d.back) return;
    DropPixels();
    Sdl2d.magnify = nullptr;
    Sdl2dUseTarget(Sdl2d.back);
    if (!PlatScreen.limited) {
        Sdl2dFillTarget(color);
        return;
    }
    SDL_SetRenderDrawBlendMode(Sdl2d.renderer, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(Sdl2d.renderer, PlatRed(color), PlatGreen(color), PlatBlue(color), 255);
    const SDL_Rect limit = {PlatScreen.limitX0, PlatScreen.limitY0,
                            PlatScreen.limitX1 - PlatScreen.limitX0,
                            PlatScreen.limitY1 - PlatScreen.limitY0};
    SDL_RenderFillRect(Sdl2d.renderer, &limit);
}

// What waits is drawn under the old limit, then the back frame is clipped anew.
void PlatBackendLimitDrawing() {
    if (!Sdl2d.renderer || !Sdl2d.back) return;
    Sdl2dFlushPixels();
    Sdl2dMaterialize();
    if (Sdl2d.target == Sdl2d.back) Sdl2dApplyLimit();
}

// The renderer knows only one retrace or none.
void PlatBackendApplyPacing(int interval) {
    if (Sdl2d.renderer) SDL_RenderSetVSync(Sdl2d.renderer, interval > 0 ? 1 : 0);
}

// Rebuilds the last presented picture (the front frame stretched as it was
// shown) and reads it back.
bool PlatBackendReadPresented(std::vector<uint32_t>* pixels, int* width, int* height) {
    if (!Sdl2d.renderer || !Sdl2d.presented) return false;
    const int w = Sdl2d.presentedWidth;
    const int h = Sdl2d.presentedHeight;
    if (w <= 0 || h <= 0) return false;
    SDL_Texture* picture = Sdl2d.front;
    SDL_Texture* scratch = nullptr;
    if (!Sdl2d.front || Sdl2d.presentedMagnify || PlatScreen.width != w || PlatScreen.height != h) {
        scratch = SDL_CreateTexture(Sdl2d.renderer, SDL_PIXELFORMAT_ARGB8888,
                                    SDL_TEXTUREACCESS_TARGET, w, h);
        if (!scratch) return false;
        Sdl2dUseTarget(scratch);
        Sdl2dFillTarget(Sdl2d.presentedClear);
        if (Sdl2d.presentedMagnify) {
            SDL_SetTextureScaleMode(Sdl2d.presentedMagnify, SDL_ScaleModeNearest);
            SDL_RenderCopy(Sdl2d.renderer, Sdl2d.presentedMagnify, &Sdl2d.presentedFrom, nullptr);
        } else if (Sdl2d.front) {
            SDL_SetTextureScaleMode(Sdl2d.front, Sdl2dScaleMode(Sdl2d.presentedQuality));
            SDL_RenderCopy(Sdl2d.renderer, Sdl2d.front, nullptr, nullptr);
        }
        picture = scratch;
    }
    pixels->assign(size_t(w) * size_t(h), 0);
    Sdl2dUseTarget(picture);
    bool ok = SDL_RenderReadPixels(Sdl2d.renderer, nullptr, SDL_PIXELFORMAT_ABGR8888,
                                   pixels->data(), w * 4) == 0;
    Sdl2dUseTarget(Sdl2d.back);
    if (scratch) SDL_DestroyTexture(scratch);
    if (!ok) return false;
    for (uint32_t& p : *pixels) p |= 0xFF000000u;
    *width = w;
    *height = h;
    return true;
}
