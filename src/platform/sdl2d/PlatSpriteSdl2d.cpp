// Render-target back-end on SDL's 2D renderer: each frame is drawn into a
// texture of the logical screen size and stretched over the window when it is
// presented. SDL's accelerated renderer serves where there is one, its
// software renderer elsewhere (headless as well).
#include "common/PlatSpriteBackend.h"
#include "sdl2d/PlatSdl2dState.h"
#include "sdl/PlatWindowInternal.h"

#include <SDL.h>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

Sdl2dState Sdl2d;

namespace {

// Texture slot of a valid sprite number, grown on demand.
SpriteTextures& TexturesOf(int sprite) {
    if (static_cast<size_t>(sprite) >= Sdl2d.textures.size())
        Sdl2d.textures.resize(size_t(sprite) + 1);
    return Sdl2d.textures[static_cast<size_t>(sprite)];
}

// Destroys a sprite's textures; a magnification of it still held back is
// dropped with it, and a present of it can no longer be read back.
void ReleaseTextures(SpriteTextures& t) {
    if (t.color && t.color == Sdl2d.magnify) Sdl2d.magnify = nullptr;
    if (t.color && t.color == Sdl2d.presentedMagnify) {
        Sdl2d.presentedMagnify = nullptr;
        Sdl2d.presented = false;
    }
    if (t.color) SDL_DestroyTexture(t.color);
    if (t.white) SDL_DestroyTexture(t.white);
    t = SpriteTextures{};
}

// Destroys every sprite's textures.
void ReleaseAllTextures() {
    for (SpriteTextures& t : Sdl2d.textures) ReleaseTextures(t);
    Sdl2d.textures.clear();
}

// Destroys the two frame textures and the pixel layer.
void ReleaseFrames() {
    Sdl2dUseTarget(nullptr);
    if (Sdl2d.pixels) SDL_DestroyTexture(Sdl2d.pixels);
    Sdl2d.pixels = nullptr;
    Sdl2d.pixelRows = nullptr;
    Sdl2d.pixelArea = SDL_Rect{};
    Sdl2d.magnify = nullptr;
    Sdl2d.presentedMagnify = nullptr;
    if (Sdl2d.back) SDL_DestroyTexture(Sdl2d.back);
    if (Sdl2d.front) SDL_DestroyTexture(Sdl2d.front);
    Sdl2d.back = nullptr;
    Sdl2d.front = nullptr;
    Sdl2d.presented = false;
}

// Destroys the renderer and everything made with it.
void ReleaseRenderer() {
    ReleaseAllTextures();
    ReleaseFrames();
    if (Sdl2d.white) SDL_DestroyTexture(Sdl2d.white);
    Sdl2d.white = nullptr;
    if (Sdl2d.renderer) SDL_DestroyRenderer(Sdl2d.renderer);
    Sdl2d.renderer = nullptr;
    Sdl2d.rendererWindow = nullptr;
    Sdl2d.target = nullptr;
    Sdl2d.software = false;
}

// A renderer for `window`, made anew when the window changed; null on failure.
SDL_Renderer* RendererFor(SDL_Window* window) {
    if (Sdl2d.renderer && Sdl2d.rendererWindow == window) return Sdl2d.renderer;
    ReleaseRenderer();
    SDL_SetHint(SDL_HINT_RENDER_BATCHING, "1");
    Uint32 flags = SDL_RENDERER_TARGETTEXTURE | (PlatScreen.pacing ? SDL_RENDERER_PRESENTVSYNC : 0);
    // A headless video driver has nothing to accelerate with; on some systems
    // an accelerated renderer is made for it all the same and draws nowhere.
    const char* driver = SDL_GetCurrentVideoDriver();
    const bool headless =
        driver && (SDL_strcmp(driver, "dummy") == 0 || SDL_strcmp(driver, "offscreen") == 0);
    Sdl2d.headless = headless;
    if (!headless)
        Sdl2d.renderer = SDL_CreateRenderer(window, -1, flags | SDL_RENDERER_ACCELERATED);
    if (!Sdl2d.renderer)
        Sdl2d.renderer = SDL_CreateRenderer(window, -1, flags | SDL_RENDERER_SOFTWARE);
    if (!Sdl2d.renderer) return nullptr;
    Sdl2d.rendererWindow = window;
    SDL_RendererInfo info;
    const bool known = SDL_GetRendererInfo(Sdl2d.renderer, &info) == 0;
    Sdl2d.software = known && (info.flags & SDL_RENDERER_SOFTWARE) != 0;
    const Uint32 windowFormat = SDL_GetWindowPixelFormat(window);
    Sdl2d.frameFormat = Sdl2d.software && windowFormat == SDL_PIXELFORMAT_RGB888
                            ? SDL_PIXELFORMAT_RGB888
                            : SDL_PIXELFORMAT_ARGB8888;
    return Sdl2d.renderer;
}

// Gives the sprite a made, transparent texture of its size; false on failure.
bool MakeSpriteTexture(const PlatSpriteRecord& s, SpriteTextures& t) {
    ReleaseTextures(t);
    t.color = Sdl2dMakeStaticTexture(s.width, s.height, nullptr);
    if (!t.color) return false;
    t.width = s.width;
    t.height = s.height;
    t.uniformAlpha = 0;
    return true;
}

// The sprite's silhouette texture, made on first use; null if it cannot be.
SDL_Texture* WhiteTexture(SpriteTextures& t) {
    if (t.white || !t.color) return t.white;
    std::vector<uint8_t> rgba(size_t(t.width) * size_t(t.height) * 4, 255);
    for (size_t i = 0; i < size_t(t.width) * size_t(t.height); ++i)
        rgba[i * 4 + 3] = t.alpha.empty() ? t.uniformAlpha : t.alpha[i];
    t.white = Sdl2dMakeStaticTexture(t.width, t.height, rgba.data());
    return t.white;
}

// Draws quad `q` of a texture as upright runs of whole pixels, each showing
// the texels the hardware rasterisers would pick.
void DrawQuadInRuns(SDL_Texture* texture, int texWidth, int texHeight, const PlatQuad& q,
                    SDL_Color mod) {
    PlatQuadTexelRuns(q, texWidth, texHeight, PlatScreen.width, PlatScreen.height, &Sdl2d.runs);
    if (Sdl2d.runs.empty()) return;
    Sdl2d.runVertices.clear();
    Sdl2d.runIndices.clear();
    const float fw = static_cast<float>(texWidth), fh = static_cast<float>(texHeight);
    for (const PlatTexelRun& r : Sdl2d.runs) {
        const float x0 = static_cast<float>(r.x), x1 = static_cast<float>(r.x + r.length);
        const float y0 = static_cast<float>(r.y), y1 = y0 + 1.0f;
        // Texel edges under the run's left and right pixel edges.
        const int left = r.step > 0 ? r.texelX : r.texelX + 1;
        const float u0 = static_cast<float>(left) / fw;
        const float u1 = static_cast<float>(left + r.step * r.length) / fw;
        const float v0 = static_cast<float>(r.texelY) / fh;
        const float v1 = static_cast<float>(r.texelY + 1) / fh;
        const int base = static_cast<int>(Sdl2d.runVertices.size());
        Sdl2d.runVertices.push_back({{x0, y0}, mod, {u0, v0}});
        Sdl2d.runVertices.push_back({{x1, y0}, mod, {u1, v0}});
        Sdl2d.runVertices.push_back({{x1, y1}, mod, {u1, v1}});
        Sdl2d.runVertices.push_back({{x0, y1}, mod, {u0, v1}});
        for (int i : {0, 1, 2, 0, 2, 3}) Sdl2d.runIndices.push_back(base + i);
    }
    SDL_RenderGeometry(Sdl2d.renderer, texture, Sdl2d.runVertices.data(),
                       static_cast<int>(Sdl2d.runVertices.size()), Sdl2d.runIndices.data(),
                       static_cast<int>(Sdl2d.runIndices.size()));
}

// Draws an upright rectangle quad with one copy, mirrored as its texture
// coordinates say.
void DrawRectangle(SDL_Texture* texture, const PlatSpriteRecord& s, const PlatQuad& q,
                   SDL_Color mod) {
    SDL_SetTextureColorMod(texture, mod.r, mod.g, mod.b);
    SDL_SetTextureAlphaMod(texture, mod.a);
    const float fw = static_cast<float>(s.width);
    const float fh = static_cast<float>(s.height);
    const int sx0 = static_cast<int>(std::lround(std::min(q.u[0], q.u[1]) * fw));
    const int sx1 = static_cast<int>(std::lround(std::max(q.u[0], q.u[1]) * fw));
    const int sy0 = static_cast<int>(std::lround(std::min(q.v[0], q.v[3]) * fh));
    const int sy1 = static_cast<int>(std::lround(std::max(q.v[0], q.v[3]) * fh));
    SDL_Rect src = {sx0, sy0, sx1 - sx0, sy1 - sy0};
    SDL_FRect dst = {std::min(q.x[0], q.x[1]), std::min(q.y[0], q.y[3]), std::fabs(q.x[1] - q.x[0]),
                     std::fabs(q.y[3] - q.y[0])};
    int flip = SDL_FLIP_NONE;
    if ((q.x[1] > q.x[0]) != (q.u[1] > q.u[0])) flip |= SDL_FLIP_HORIZONTAL;
    if ((q.y[3] > q.y[0]) != (q.v[3] > q.v[0])) flip |= SDL_FLIP_VERTICAL;
    if (flip == SDL_FLIP_NONE)
        SDL_RenderCopyF(Sdl2d.renderer, texture, &src, &dst);
    else
        SDL_RenderCopyExF(Sdl2d.renderer, texture, &src, &dst, 0.0, nullptr,
                          static_cast<SDL_RendererFlip>(flip));
}

// True when the quad of grabbed texture `t` magnifies it, unmirrored, by one
// whole factor over the whole back frame, which the window shows unscaled:
// the present can then copy it straight to the window.
bool WholeMagnify(const SpriteTextures& t, const PlatQuad& q, SDL_Color mod) {
    const int w = PlatScreen.width, h = PlatScreen.height;
    if (!t.grabbed || !Sdl2d.software || mod.r != 255 || mod.g != 255 || mod.b != 255 ||
        mod.a != 255 || PlatScreen.quality != 0 || !PlatQuadIsRectangle(q))
        return false;
    if (q.x[0] != 0.0f || q.y[0] != 0.0f || q.x[2] != float(w) || q.y[2] != float(h) ||
        q.u[0] != 0.0f || q.v[0] != 0.0f || q.u[2] != 1.0f || q.v[2] != 1.0f)
        return false;
    int outW = 0, outH = 0;
    SDL_GetRendererOutputSize(Sdl2d.renderer, &outW, &outH);
    return outW == w && outH == h && w % t.width == 0 && h % t.height == 0 &&
           w / t.width == h / t.height;
}

} // namespace

void Sdl2dUseTarget(SDL_Texture* target) {
    if (!Sdl2d.renderer || Sdl2d.target == target) return;
    SDL_SetRenderTarget(Sdl2d.renderer, target);
    Sdl2d.target = target;
    // A new target comes without a clip rectangle.
    if (target && target == Sdl2d.back) Sdl2dApplyLimit();
}

void Sdl2dApplyLimit() {
    if (!PlatScreen.limited) {
        SDL_RenderSetClipRect(Sdl2d.renderer, nullptr);
        return;
    }
    const SDL_Rect limit = {PlatScreen.limitX0, PlatScreen.limitY0,
                            PlatScreen.limitX1 - PlatScreen.limitX0,
                            PlatScreen.limitY1 - PlatScreen.limitY0};
    SDL_RenderSetClipRect(Sdl2d.renderer, &limit);
}

SDL_ScaleMode Sdl2dScaleMode(int quality) {
    return quality == 0 ? SDL_ScaleModeNearest : SDL_ScaleModeLinear;
}

SDL_Texture* Sdl2dMakeStaticTexture(int width, int height, const uint8_t* rgba) {
    SDL_Texture* t = SDL_CreateTexture(Sdl2d.renderer, SDL_PIXELFORMAT_RGBA32,
                                       SDL_TEXTUREACCESS_STATIC, width, height);
    if (!t) return nullptr;
    if (rgba) {
        SDL_UpdateTexture(t, nullptr, rgba, width * 4);
    } else if (!Sdl2d.software) {
        // The software renderer's textures start zeroed; others need it done.
        std::vector<uint8_t> zero(size_t(width) * size_t(height) * 4, 0);
        SDL_UpdateTexture(t, nullptr, zero.data(), width * 4);
    }
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    return t;
}

void Sdl2dFillTarget(uint32_t color) {
    SDL_SetRenderDrawBlendMode(Sdl2d.renderer, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(Sdl2d.renderer, PlatRed(color), PlatGreen(color), PlatBlue(color), 255);
    SDL_RenderClear(Sdl2d.renderer);
}

// Starts SDL's video; the renderer is made with the screen.
void PlatBackendInit() {
    if (!Sdl2d.videoStarted) Sdl2d.videoStarted = PlatVideoInit();
}

// New frame textures of the logical size, on the window's renderer.
void PlatBackendOpenScreen() {
    ReleaseFrames();
    SDL_Window* w = PlatSdlWindow(PlatScreen.window);
    if (!w || !RendererFor(w)) {
        ReleaseRenderer();
        return;
    }
    const int sw = PlatScreen.width;
    const int sh = PlatScreen.height;
    // A screen of size 0 (or one too large to make) has no frame textures:
    // draws do nothing and flips show the clear colour.
    // The front frame is made when a present must be kept.
    if (sw > 0 && sh > 0 && sw <= PlatSpriteMaxSide && sh <= PlatSpriteMaxSide)
        Sdl2d.back = Sdl2dMakeFrame();
}

SDL_Texture* Sdl2dMakeFrame() {
    SDL_Texture* frame =
        SDL_CreateTexture(Sdl2d.renderer, Sdl2d.frameFormat, SDL_TEXTUREACCESS_TARGET,
                          PlatScreen.width, PlatScreen.height);
    if (!frame) return nullptr;
    SDL_SetTextureBlendMode(frame, SDL_BLENDMODE_NONE);
    SDL_Texture* const was = Sdl2d.target;
    Sdl2dUseTarget(frame);
    Sdl2dFillTarget(PlatScreen.clearColor);
    Sdl2dUseTarget(was);
    return frame;
}

void PlatBackendCreateSprite(int sprite, const PlatSpriteRecord& s) {
    if (Sdl2d.renderer) MakeSpriteTexture(s, TexturesOf(sprite));
}

void PlatBackendUploadSprite(int sprite, const PlatSpriteRecord& s, const uint8_t* rgba, int width,
                             int height) {
    if (!Sdl2d.renderer) return;
    SpriteTextures& t = TexturesOf(sprite);
    if ((t.grabbed || !t.color) && !MakeSpriteTexture(s, t)) return;
    // An opaque picture over the whole sprite needs no alpha kept (a level's
    // colour layer: a megabyte).
    bool opaque = width == t.width && height == t.height;
    for (int y = 0; opaque && y < height; ++y) {
        // Whole pixels at a time: the alpha bytes are and'ed in byte 3.
        const uint8_t* row = rgba + size_t(y) * size_t(width) * 4;
        uint32_t all = 0xFFFFFFFFu;
        for (int x = 0; x < width; ++x) {
            uint32_t pixel;
            std::memcpy(&pixel, row + size_t(x) * 4, 4);
            all &= pixel;
        }
        uint8_t bytes[4];
        std::memcpy(bytes, &all, 4);
        opaque = bytes[3] == 255;
    }
    if (opaque) {
        std::vector<uint8_t>().swap(t.alpha);
        t.uniformAlpha = 255;
    } else {
        if (t.alpha.empty()) t.alpha.assign(size_t(t.width) * size_t(t.height), t.uniformAlpha);
        for (int y = 0; y < height; ++y) {
            const uint8_t* in = rgba + size_t(y) * size_t(width) * 4 + 3;
            uint8_t* out = t.alpha.data() + size_t(y) * size_t(t.width);
            for (int x = 0; x < width; ++x) out[x] = in[size_t(x) * 4];
        }
    }
    SDL_Rect area = {0, 0, width, height};
    SDL_UpdateTexture(t.color, &area, rgba, width * 4);
    if (t.white) SDL_DestroyTexture(t.white);
    t.white = nullptr;
}

void PlatBackendGrabSprite(int sprite, const PlatSpriteRecord& s, int x, int y) {
    SpriteTextures& t = TexturesOf(sprite);
    const bool reuse = t.grabbed && t.color && t.width == s.width && t.height == s.height;
    if (!Sdl2d.renderer || !Sdl2d.back) {
        if (!reuse) ReleaseTextures(t);
        return;
    }
    Sdl2dFlushPixels();
    Sdl2dMaterialize();
    if (!reuse) ReleaseTextures(t);
    if (!reuse) {
        t.color = SDL_CreateTexture(Sdl2d.renderer, Sdl2d.frameFormat, SDL_TEXTUREACCESS_TARGET,
                                    s.width, s.height);
        if (!t.color) return;
        SDL_SetTextureBlendMode(t.color, SDL_BLENDMODE_BLEND);
        t.grabbed = true;
        t.width = s.width;
        t.height = s.height;
    }
    SDL_Rect src = {x, y, s.width, s.height};
    Sdl2dUseTarget(t.color);
    SDL_SetTextureScaleMode(Sdl2d.back, SDL_ScaleModeNearest);
    SDL_RenderCopy(Sdl2d.renderer, Sdl2d.back, &src, nullptr);
    Sdl2dUseTarget(Sdl2d.back);
}

void PlatBackendReleaseSprite(int sprite) {
    if (static_cast<size_t>(sprite) < Sdl2d.textures.size()) ReleaseTextures(TexturesOf(sprite));
}

void PlatBackendReleaseSprites() {
    ReleaseAllTextures();
}

// Rectangles go as one copy; other quads as geometry, or pre-sampled runs on
// the software renderer.
void PlatBackendDrawQuad(int sprite, const PlatSpriteRecord& s, const PlatQuad& q, bool silhouette,
                         const uint8_t color[4], bool opaque) {
    if (!Sdl2d.renderer || !Sdl2d.back) return;
    SpriteTextures& t = TexturesOf(sprite);
    SDL_Texture* texture = silhouette ? WhiteTexture(t) : t.color;
    if (!texture) return;
    const SDL_Color mod = {color[0], color[1], color[2], color[3]};
    Sdl2dFlushPixels();
    Sdl2dMaterialize();
    if (!silhouette && WholeMagnify(t, q, mod)) {
        Sdl2d.magnify = t.color;
        Sdl2d.magnifyFrom = {0, 0, t.width, t.height};
        ++PlatDrawCalls;
        return;
    }
    Sdl2dUseTarget(Sdl2d.back);
    SDL_SetTextureScaleMode(texture, Sdl2dScaleMode(PlatScreen.quality));
    SDL_SetTextureBlendMode(texture, opaque ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    ++PlatDrawCalls;
    // The software renderer rounds a rectangle's fractional corners its own way.
    const bool wholePixels = std::floor(q.x[0]) == q.x[0] && std::floor(q.x[2]) == q.x[2] &&
                             std::floor(q.y[0]) == q.y[0] && std::floor(q.y[2]) == q.y[2];
    if (PlatQuadIsRectangle(q) && (wholePixels || !Sdl2d.software)) {
        DrawRectangle(texture, s, q, mod);
        return;
    }
    SDL_SetTextureColorMod(texture, 255, 255, 255);
    SDL_SetTextureAlphaMod(texture, 255);
    if (Sdl2d.software) {
        DrawQuadInRuns(texture, s.width, s.height, q, mod);
        return;
    }
    SDL_Vertex v[4];
    for (int i = 0; i < 4; ++i) {
        v[i].position = {q.x[i], q.y[i]};
        v[i].color = mod;
        v[i].tex_coord = {q.u[i], q.v[i]};
    }
    static const int Indices[6] = {0, 1, 2, 0, 2, 3};
    SDL_RenderGeometry(Sdl2d.renderer, texture, v, 4, Indices, 6);
}

// SDL's renderer never culls: mirrored quads always show.
void PlatSpriteBackfaceCulling(int) {}

// Releases the renderer and everything made with it, then SDL's video.
void PlatBackendEnd() {
    ReleaseRenderer();
    if (Sdl2d.videoStarted) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    Sdl2d.videoStarted = false;
}
