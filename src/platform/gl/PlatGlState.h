// State of the OpenGL back-end, shared between its files; platform only.
#pragma once
#include "gl/PlatGlFunctions.h"

#include <cstdint>
#include <vector>

struct GlVertex {
    float x, y, u, v;
    uint8_t r, g, b, a;
    uint8_t silhouette; // 255: the colour replaces the texel's
    uint8_t pad[3];
};

struct GlSpriteTexture {
    GLuint id = 0;
    bool grabbed = false; // filled from the framebuffer: rows bottom to top
    int textureWidth = 0;
    int textureHeight = 0;
    GLint filter = 0;
};

constexpr int GlBatchQuads = 8192; // 4 vertices each, within 16-bit indices

// Everything the back-end holds.
struct GlState {
    bool videoStarted = false;
    SDL_GLContext context = nullptr;
    SDL_Window* contextWindow = nullptr;
    GLuint program = 0;
    GLuint vertexBuffer = 0;
    GLuint indexBuffer = 0;
    GLint scaleLocation = -1;
    GLint maxTextureSize = 0;
    int drawableWidth = 0;
    int drawableHeight = 0;
    bool presented = false;
    // Copy of the last frame swapped in: the front buffer cannot be read back
    // everywhere (virtual displays give black).
    GLuint presentedTexture = 0;
    int presentedWidth = 0;
    int presentedHeight = 0;
    std::vector<GlSpriteTexture> textures; // indexed by sprite number
    std::vector<GlVertex> batch;
    GLuint batchTexture = 0;
    GLint batchFilter = 0;
    bool batchOpaque = false; // drawn without blending
    bool blending = true;     // GL_BLEND as last set
    // One white texel: one-pixel draws are quads of it in the draw colour.
    GLuint white = 0;
    // OpenGL ES (WebGL): a grab copies into a texture of the framebuffer's own
    // format, which has no alpha.
    bool es = false;
};

extern GlState Gl;

// Builds the sprite program and buffers in the current context and sets the
// fixed drawing state; false on failure (nothing is left made).
bool GlMakePipeline();
// Deletes the program and buffers of the current context.
void GlDeletePipeline();
