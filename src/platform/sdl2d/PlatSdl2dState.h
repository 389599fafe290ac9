// State of the back-end on SDL's 2D renderer, shared between its files;
// platform only.
#pragma once
#include "common/PlatSpriteCommon.h"

#include <SDL.h>
#include <cstdint>
#include <vector>

struct SpriteTextures {
    SDL_Texture* color = nullptr;
    SDL_Texture* white = nullptr; // for silhouettes: white, with the sprite's alpha
    bool grabbed = false;         // `color` is a render target filled by grabs
    int width = 0, height = 0;    // size of `color`
    std::vector<uint8_t> alpha;   // alpha per pixel of a made sprite; empty when uniform
    uint8_t uniformAlpha = 255;   // the alpha of every pixel when `alpha` is empty
};

// Everything the back-end holds.
struct Sdl2dState {
    bool videoStarted = false;
    SDL_Renderer* renderer = nullptr;
    SDL_Window* rendererWindow = nullptr;
    // SDL's software renderer snaps the corners of triangles to whole pixels
    // and texture coordinates to whole texels; it gets transformed quads
    // pre-sampled.
    bool software = false;
    // The window of a headless video driver is never seen: presents leave it
    // as it is (the picture they show is still there to be read back).
    bool headless = false;
    // Pixel format of the frames and grabs: the window's own on the software
    // renderer, so copies between them and to the window are plain copies.
    Uint32 frameFormat = SDL_PIXELFORMAT_ARGB8888;
    std::vector<PlatTexelRun> runs;
    std::vector<SDL_Vertex> runVertices;
    std::vector<int> runIndices;
    // Drawing goes to back; front, made for the first present to be kept,
    // keeps the picture last presented.
    SDL_Texture* back = nullptr;
    SDL_Texture* front = nullptr;
    SDL_Texture* target = nullptr;
    bool presented = false;
    int presentedWidth = 0;
    int presentedHeight = 0;
    uint32_t presentedClear = 0;
    int presentedQuality = 0;
    std::vector<SpriteTextures> textures; // indexed by sprite number
    // One-pixel draws on the software renderer are written into this layer
    // (transparent elsewhere) and copied over the back frame in one go before
    // anything else is drawn there.
    SDL_Texture* pixels = nullptr;
    uint8_t* pixelRows = nullptr; // while locked
    int pixelPitch = 0;
    SDL_Rect pixelArea{}; // what was written since the last copy; w 0 when nothing
    // One-pixel draws elsewhere: a white texel tinted per draw.
    SDL_Texture* white = nullptr;
    // A grabbed rectangle magnified over the whole back frame, held back so
    // that the present copies it to the window in one pass; drawn into the
    // back frame if anything else comes first.
    SDL_Texture* magnify = nullptr;
    SDL_Rect magnifyFrom{};
    // What the last present copied to the window when it was such a rectangle.
    SDL_Texture* presentedMagnify = nullptr;
    SDL_Rect presentedFrom{};
};

extern Sdl2dState Sdl2d;

// A new frame texture of the screen's size, filled with the clear colour;
// null on failure. The renderer's target stays as it was.
SDL_Texture* Sdl2dMakeFrame();
// Makes `target` the renderer's target (null: the window) if it is not
// already; the back frame gets the drawing limit as its clip rectangle.
void Sdl2dUseTarget(SDL_Texture* target);
// Clips the current target (the back frame) to the drawing limit, if any.
void Sdl2dApplyLimit();
// SDL's scale mode for a screen quality.
SDL_ScaleMode Sdl2dScaleMode(int quality);
// A new, transparent RGBA texture; null on failure.
SDL_Texture* Sdl2dMakeStaticTexture(int width, int height, const uint8_t* rgba);
// Fills the current target with a 0x00BBGGRR colour.
void Sdl2dFillTarget(uint32_t color);
// Copies the pixels written into the layer over the back frame and empties
// the layer again; call before anything else draws into the back frame.
void Sdl2dFlushPixels();
// Draws a held-back magnification into the back frame after all.
void Sdl2dMaterialize();
