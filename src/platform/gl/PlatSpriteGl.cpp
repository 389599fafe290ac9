// OpenGL back-end through SDL's GL context: the logical screen is
// mapped onto the whole window by the projection, so sprites are rasterised
// at window resolution. Sprite quads are batched per texture and filter and
// drawn with one call per batch.
#include "common/PlatPace.h"
#include "common/PlatSpriteBackend.h"
#include "common/PlatSpriteCommon.h"
#include "gl/PlatGlState.h"
#include "sdl/PlatWindowInternal.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

GlState Gl;

namespace {

// Makes our context current again if something else took it; false without one.
bool ContextReady() {
    if (!Gl.context || !Gl.program) return false;
    if (SDL_GL_GetCurrentContext() != Gl.context) SDL_GL_MakeCurrent(Gl.contextWindow, Gl.context);
    return true;
}

// The window pixel column or row where logical column or row `n` of a
// screen `size` wide or high begins, on a window `window` wide or high.
int WindowEdge(int n, int size, int window) {
    return int(std::lround(n * (double(window) / size)));
}

// Scissors drawing to the drawing limit in window pixels, the same ones a
// grab of the limit copies.
void ApplyScissor() {
    if (!PlatScreen.limited || PlatScreen.width <= 0 || PlatScreen.height <= 0) {
        Glf.Disable(GL_SCISSOR_TEST);
        return;
    }
    const int x0 = WindowEdge(PlatScreen.limitX0, PlatScreen.width, Gl.drawableWidth);
    const int x1 = WindowEdge(PlatScreen.limitX1, PlatScreen.width, Gl.drawableWidth);
    const int y0 = WindowEdge(PlatScreen.limitY0, PlatScreen.height, Gl.drawableHeight);
    const int y1 = WindowEdge(PlatScreen.limitY1, PlatScreen.height, Gl.drawableHeight);
    Glf.Enable(GL_SCISSOR_TEST);
    Glf.Scissor(x0, Gl.drawableHeight - y1, x1 - x0, y1 - y0);
}

// Follows the window's drawable size and the logical size.
void UpdateProjection() {
    SDL_GL_GetDrawableSize(Gl.contextWindow, &Gl.drawableWidth, &Gl.drawableHeight);
    Glf.Viewport(0, 0, Gl.drawableWidth, Gl.drawableHeight);
    const float sx = PlatScreen.width > 0 ? 2.0f / float(PlatScreen.width) : 0.0f;
    const float sy = PlatScreen.height > 0 ? 2.0f / float(PlatScreen.height) : 0.0f;
    Glf.Uniform2f(Gl.scaleLocation, sx, sy);
    ApplyScissor();
}

// Draws and empties the pending batch.
void Flush() {
    if (Gl.batch.empty()) return;
    if (Gl.blending == Gl.batchOpaque) {
        Gl.blending = !Gl.batchOpaque;
        if (Gl.blending)
            Glf.Enable(GL_BLEND);
        else
            Glf.Disable(GL_BLEND);
    }
    // A fresh store of the batch's own size: orphaning the largest one a
    // batch could need costs a clear of it per draw call on some drivers.
    Glf.BufferData(GL_ARRAY_BUFFER, GLsizeiptr(Gl.batch.size() * sizeof(GlVertex)), Gl.batch.data(),
                   GL_STREAM_DRAW);
    Glf.DrawElements(GL_TRIANGLES, GLsizei(Gl.batch.size() / 4 * 6), GL_UNSIGNED_SHORT, nullptr);
    ++PlatDrawCalls;
    Gl.batch.clear();
}

// Texture slot of a valid sprite number, grown on demand.
GlSpriteTexture& TextureOf(int sprite) {
    if (static_cast<size_t>(sprite) >= Gl.textures.size()) Gl.textures.resize(size_t(sprite) + 1);
    return Gl.textures[static_cast<size_t>(sprite)];
}

// Deletes a sprite's texture.
void ReleaseTexture(GlSpriteTexture& t) {
    if (t.id) {
        if (Gl.batchTexture == t.id) {
            Flush();
            Gl.batchTexture = 0;
        }
        Glf.DeleteTextures(1, &t.id);
    }
    t = GlSpriteTexture{};
}

// Deletes every sprite texture.
void ReleaseAllTextures() {
    if (ContextReady()) {
        Flush();
        for (GlSpriteTexture& t : Gl.textures) ReleaseTexture(t);
    }
    Gl.textures.clear();
    Gl.batchTexture = 0;
}

// Makes a texture of the given size (transparent), of `format` GL_RGBA or
// GL_RGB; 0 if too large.
GLuint MakeTexture(int width, int height, GLenum format = GL_RGBA) {
    if (width <= 0 || height <= 0 || width > Gl.maxTextureSize || height > Gl.maxTextureSize)
        return 0;
    Flush();
    Gl.batchTexture = 0;
    GLuint id = 0;
    Glf.GenTextures(1, &id);
    Glf.BindTexture(GL_TEXTURE_2D, id);
    Glf.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    Glf.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    Glf.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    Glf.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    std::vector<uint8_t> zero(size_t(width) * size_t(height) * 4, 0);
    Glf.TexImage2D(GL_TEXTURE_2D, 0, GLint(format), width, height, 0, format, GL_UNSIGNED_BYTE,
                   zero.data());
    return id;
}

// Gives the sprite a made, transparent texture of its size.
void MakeSpriteTexture(const PlatSpriteRecord& s, GlSpriteTexture& t) {
    ReleaseTexture(t);
    t.id = MakeTexture(s.width, s.height);
    t.textureWidth = s.width;
    t.textureHeight = s.height;
}

// Deletes the context and everything made in it.
void ReleaseContext() {
    ReleaseAllTextures();
    if (Gl.context) {
        SDL_GL_MakeCurrent(Gl.contextWindow, Gl.context);
        GlDeletePipeline();
        if (Gl.presentedTexture) Glf.DeleteTextures(1, &Gl.presentedTexture);
        SDL_GL_MakeCurrent(Gl.contextWindow, nullptr);
        SDL_GL_DeleteContext(Gl.context);
    }
    Gl.context = nullptr;
    Gl.contextWindow = nullptr;
    Gl.presentedTexture = 0;
    Gl.batch.clear();
    Gl.batchTexture = 0;
    Gl.presented = false;
}

// Keeps a copy of the finished frame for PlatBackendReadPresented.
void KeepPresentedCopy() {
    const int w = Gl.drawableWidth, h = Gl.drawableHeight;
    if (w <= 0 || h <= 0) return;
    if (!Gl.presentedTexture || Gl.presentedWidth != w || Gl.presentedHeight != h) {
        if (Gl.presentedTexture) Glf.DeleteTextures(1, &Gl.presentedTexture);
        Gl.presentedTexture = 0;
        if (w > Gl.maxTextureSize || h > Gl.maxTextureSize) return;
        Glf.GenTextures(1, &Gl.presentedTexture);
        Glf.BindTexture(GL_TEXTURE_2D, Gl.presentedTexture);
        Glf.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        Glf.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        Glf.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        Gl.presentedWidth = w;
        Gl.presentedHeight = h;
    }
    Glf.BindTexture(GL_TEXTURE_2D, Gl.presentedTexture);
    Glf.CopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, w, h);
    Gl.batchTexture = 0;
}

// Sets the swap interval, falling back to one where a longer one is refused.
void ApplySwapInterval(int interval) {
    if (!Gl.context) return;
    if (SDL_GL_SetSwapInterval(interval) != 0 && interval > 1) SDL_GL_SetSwapInterval(1);
}

// Starts a new batch unless the pending one draws `texture` with `filter`,
// blended or not as `opaque` says, and has room for a quad.
void Batch(GLuint texture, GLint filter, GlSpriteTexture* t, bool opaque) {
    if (Gl.batchTexture == texture && Gl.batchFilter == filter && Gl.batchOpaque == opaque &&
        Gl.batch.size() < size_t(GlBatchQuads) * 4)
        return;
    Flush();
    Gl.batchOpaque = opaque;
    Glf.BindTexture(GL_TEXTURE_2D, texture);
    if (t && t->filter != filter) {
        Glf.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
        Glf.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
        t->filter = filter;
    }
    Gl.batchTexture = texture;
    Gl.batchFilter = filter;
}

} // namespace

// Starts SDL's video and asks for GL windows with a plain double-buffered
// framebuffer.
void PlatBackendInit() {
    if (!Gl.videoStarted) Gl.videoStarted = PlatVideoInit();
    if (!Gl.videoStarted) return;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
    PlatWindowCreateFlags |= SDL_WINDOW_OPENGL;
}

// The window's context (made when the window changed), the swap interval and
// the projection for the new logical size.
void PlatBackendOpenScreen() {
    Gl.batch.clear();
    Gl.presented = false;
    SDL_Window* w = PlatSdlWindow(PlatScreen.window);
    if (!w) {
        ReleaseContext();
        return;
    }
    if (w != Gl.contextWindow) {
        ReleaseContext();
        Gl.context = SDL_GL_CreateContext(w);
        if (!Gl.context) return;
        Gl.contextWindow = w;
        SDL_GL_MakeCurrent(w, Gl.context);
        if (!GlMakePipeline()) {
            ReleaseContext();
            return;
        }
    }
    if (!ContextReady()) return;
    ApplySwapInterval(PlatPaceWantedInterval());
    UpdateProjection();
    PlatBackendClear(PlatScreen.clearColor);
}

void PlatBackendCreateSprite(int sprite, const PlatSpriteRecord& s) {
    if (ContextReady()) MakeSpriteTexture(s, TextureOf(sprite));
}

void PlatBackendUploadSprite(int sprite, const PlatSpriteRecord& s, const uint8_t* rgba, int width,
                             int height) {
    if (!ContextReady()) return;
    GlSpriteTexture& t = TextureOf(sprite);
    if (t.grabbed || !t.id) MakeSpriteTexture(s, t);
    if (!t.id) return;
    if (Gl.batchTexture == t.id) Flush();
    Glf.BindTexture(GL_TEXTURE_2D, t.id);
    Gl.batchTexture = t.id;
    Glf.TexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
}

// Copies the rectangle at the window's resolution, reusing the texture when
// that size is unchanged.
void PlatBackendGrabSprite(int sprite, const PlatSpriteRecord& s, int x, int y) {
    if (!ContextReady()) return;
    GlSpriteTexture& t = TextureOf(sprite);
    Flush();
    // The logical rectangle in window pixels, rows counted from the bottom.
    const int wx0 = WindowEdge(x, PlatScreen.width, Gl.drawableWidth);
    const int wx1 = WindowEdge(x + s.width, PlatScreen.width, Gl.drawableWidth);
    const int wy0 = WindowEdge(y, PlatScreen.height, Gl.drawableHeight);
    const int wy1 = WindowEdge(y + s.height, PlatScreen.height, Gl.drawableHeight);
    const int tw = wx1 - wx0;
    const int th = wy1 - wy0;
    if (tw <= 0 || th <= 0) {
        ReleaseTexture(t);
        return;
    }
    if (!t.id || !t.grabbed || t.textureWidth != tw || t.textureHeight != th) {
        ReleaseTexture(t);
        t.id = MakeTexture(tw, th, Gl.es ? GL_RGB : GL_RGBA);
        if (!t.id) return;
        t.grabbed = true;
        t.textureWidth = tw;
        t.textureHeight = th;
    }
    Glf.BindTexture(GL_TEXTURE_2D, t.id);
    Gl.batchTexture = t.id;
    Glf.CopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, wx0, Gl.drawableHeight - wy1, tw, th);
}

void PlatBackendReleaseSprite(int sprite) {
    if (static_cast<size_t>(sprite) < Gl.textures.size() && ContextReady())
        ReleaseTexture(TextureOf(sprite));
}

void PlatBackendReleaseSprites() {
    ReleaseAllTextures();
}

// Queues the quad in the batch of its texture and filter.
void PlatBackendDrawQuad(int sprite, const PlatSpriteRecord&, const PlatQuad& q, bool silhouette,
                         const uint8_t color[4], bool opaque) {
    if (PlatScreen.width <= 0 || PlatScreen.height <= 0 || !ContextReady()) return;
    GlSpriteTexture& t = TextureOf(sprite);
    if (!t.id) return;
    Batch(t.id, PlatScreen.quality == 0 ? GL_NEAREST : GL_LINEAR, &t, opaque);
    for (int i = 0; i < 4; ++i) {
        GlVertex v;
        v.x = q.x[i];
        v.y = q.y[i];
        v.u = q.u[i];
        v.v = t.grabbed ? 1.0f - q.v[i] : q.v[i];
        v.r = color[0];
        v.g = color[1];
        v.b = color[2];
        v.a = color[3];
        v.silhouette = silhouette ? 255 : 0;
        v.pad[0] = v.pad[1] = v.pad[2] = 0;
        Gl.batch.push_back(v);
    }
}

// A quad of the white texel over the pixel, in its colour.
void PlatBackendDrawPixel(int x, int y, uint32_t color) {
    if (!ContextReady() || !Gl.white) return;
    Batch(Gl.white, GL_NEAREST, nullptr, true);
    const float x0 = float(x), y0 = float(y), x1 = x0 + 1.0f, y1 = y0 + 1.0f;
    const float corners[4][2] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
    for (const auto& c : corners)
        Gl.batch.push_back(GlVertex{c[0],
                                    c[1],
                                    0.5f,
                                    0.5f,
                                    PlatRed(color),
                                    PlatGreen(color),
                                    PlatBlue(color),
                                    255,
                                    255,
                                    {0, 0, 0}});
}

// Draws what is pending and swaps.
void PlatBackendPresent() {
    if (ContextReady()) {
        Flush();
        if (PlatScreen.keepPresented) KeepPresentedCopy();
        SDL_GL_SwapWindow(Gl.contextWindow);
        Gl.presented = PlatScreen.keepPresented && Gl.presentedTexture != 0;
        UpdateProjection();
    }
}

// Fills the window, or as much of it as the scissor lets through.
void PlatBackendClear(uint32_t color) {
    if (!ContextReady()) return;
    Flush();
    UpdateProjection();
    Glf.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    Glf.ClearColor(PlatRed(color) / 255.0f, PlatGreen(color) / 255.0f, PlatBlue(color) / 255.0f,
                   1.0f);
    Glf.Clear(GL_COLOR_BUFFER_BIT);
    Glf.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);
}

void PlatBackendLimitDrawing() {
    if (!ContextReady()) return;
    Flush();
    ApplyScissor();
}

void PlatBackendApplyPacing(int interval) {
    if (ContextReady()) ApplySwapInterval(interval);
}

// Face culling is never enabled here, so there is nothing to switch.
void PlatSpriteBackfaceCulling(int) {}

// Reads the copy of the picture last swapped into the window; not on OpenGL
// ES, which cannot read a texture back.
bool PlatBackendReadPresented(std::vector<uint32_t>* pixels, int* width, int* height) {
    if (!Gl.presented || !ContextReady() || !Glf.GetTexImage) return false;
    const int w = Gl.presentedWidth;
    const int h = Gl.presentedHeight;
    Flush();
    std::vector<uint32_t> rows(size_t(w) * size_t(h));
    Glf.BindTexture(GL_TEXTURE_2D, Gl.presentedTexture);
    Glf.GetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
    Gl.batchTexture = 0;
    pixels->resize(rows.size());
    for (int y = 0; y < h; ++y) {
        const uint32_t* in = rows.data() + size_t(h - 1 - y) * size_t(w);
        uint32_t* out = pixels->data() + size_t(y) * size_t(w);
        for (int x = 0; x < w; ++x) out[x] = in[x] | 0xFF000000u;
    }
    *width = w;
    *height = h;
    return true;
}

// Releases the GL context and everything made in it, then SDL's video.
void PlatBackendEnd() {
    ReleaseContext();
    if (Gl.videoStarted) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    Gl.videoStarted = false;
}
