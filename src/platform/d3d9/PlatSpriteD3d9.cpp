// Direct3D 9 back-end: a device on the game window whose back buffer has the
// logical screen size and is stretched over the window by Present; sprites
// are textures drawn as pre-transformed quads with point sampling, batched
// per texture. Sprite textures live in the managed pool and survive a reset;
// the grabbed screen rectangle is copied on the GPU into a render target.
#include "common/PlatSpriteBackend.h"
#include "d3d9/PlatD3d9State.h"

#include <algorithm>
#include <cstring>
#include <vector>

D3d9State D3d;

namespace {

// Texture slot of a valid sprite number, grown on demand.
SpriteTexture& TextureOf(int sprite) {
    if (static_cast<size_t>(sprite) >= D3d.textures.size()) D3d.textures.resize(size_t(sprite) + 1);
    return D3d.textures[static_cast<size_t>(sprite)];
}

// True while the device can draw: it exists, is not lost and the screen has pixels.
bool CanDraw() {
    return D3d.device && !D3d.lost && PlatScreen.width > 0 && PlatScreen.height > 0;
}

void BeginScene() {
    if (D3d.inScene || !D3d.device) return;
    D3d.inScene = SUCCEEDED(D3d.device->BeginScene());
}

// A texture of the sprite's size in the managed pool, fully transparent.
bool MakeSpriteTexture(const PlatSpriteRecord& s, SpriteTexture& t) {
    Release(t.texture);
    t = SpriteTexture{};
    if (!D3d.device || DWORD(s.width) > D3d.maxTextureSide || DWORD(s.height) > D3d.maxTextureSide)
        return false;
    if (FAILED(D3d.device->CreateTexture(UINT(s.width), UINT(s.height), 1, 0, D3DFMT_A8R8G8B8,
                                         D3DPOOL_MANAGED, &t.texture, nullptr))) {
        t.texture = nullptr;
        return false;
    }
    t.width = s.width;
    t.height = s.height;
    D3DLOCKED_RECT locked;
    if (SUCCEEDED(t.texture->LockRect(0, &locked, nullptr, 0))) {
        for (int y = 0; y < s.height; ++y)
            std::memset(static_cast<uint8_t*>(locked.pBits) + size_t(y) * size_t(locked.Pitch), 0,
                        size_t(s.width) * 4);
        t.texture->UnlockRect(0);
    }
    return true;
}

// Starts a new batch unless the pending one draws `texture` the same way and
// has room for a quad.
void Batch(IDirect3DTexture9* texture, bool silhouette, DWORD filter, bool opaque) {
    if (D3d.batchTexture == texture && D3d.batchSilhouette == silhouette &&
        D3d.batchFilter == filter && D3d.batchOpaque == opaque && D3d.batch.size() < BatchQuads * 4)
        return;
    D3d9Flush();
    D3d.batchTexture = texture;
    D3d.batchSilhouette = silhouette;
    D3d.batchFilter = filter;
    D3d.batchOpaque = opaque;
}

} // namespace

void D3d9EndScene() {
    if (!D3d.inScene) return;
    D3d.device->EndScene();
    D3d.inScene = false;
}

void D3d9Flush() {
    if (D3d.batch.empty()) return;
    if (CanDraw()) {
        BeginScene();
        IDirect3DDevice9* d = D3d.device;
        d->SetTexture(0, D3d.batchTexture);
        d->SetSamplerState(0, D3DSAMP_MINFILTER, D3d.batchFilter);
        d->SetSamplerState(0, D3DSAMP_MAGFILTER, D3d.batchFilter);
        // A silhouette takes its colour from the vertices, its alpha from both.
        d->SetTextureStageState(0, D3DTSS_COLOROP,
                                D3d.batchSilhouette ? D3DTOP_SELECTARG2 : D3DTOP_MODULATE);
        d->SetRenderState(D3DRS_ALPHABLENDENABLE, D3d.batchOpaque ? FALSE : TRUE);
        if (D3d.indices.empty()) {
            D3d.indices.reserve(BatchQuads * 6);
            for (size_t q = 0; q < BatchQuads; ++q)
                for (size_t i : {0, 1, 2, 0, 2, 3}) D3d.indices.push_back(uint16_t(q * 4 + i));
        }
        const UINT quads = UINT(D3d.batch.size() / 4);
        d->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, quads * 4, quads * 2, D3d.indices.data(),
                                  D3DFMT_INDEX16, D3d.batch.data(), sizeof(Vertex));
        ++PlatDrawCalls;
    }
    D3d.batch.clear();
}

void PlatBackendCreateSprite(int sprite, const PlatSpriteRecord& s) {
    if (D3d.device) MakeSpriteTexture(s, TextureOf(sprite));
}

// Writes the pixels into the managed texture (B, G, R, A in memory).
void PlatBackendUploadSprite(int sprite, const PlatSpriteRecord& s, const uint8_t* rgba, int width,
                             int height) {
    if (!D3d.device) return;
    SpriteTexture& t = TextureOf(sprite);
    if ((t.grabbed || !t.texture) && !MakeSpriteTexture(s, t)) return;
    if (D3d.batchTexture == t.texture) D3d9Flush();
    RECT area = {0, 0, width, height};
    D3DLOCKED_RECT locked;
    if (FAILED(t.texture->LockRect(0, &locked, &area, 0))) return;
    for (int y = 0; y < height; ++y) {
        const uint8_t* in = rgba + size_t(y) * size_t(width) * 4;
        uint8_t* out = static_cast<uint8_t*>(locked.pBits) + size_t(y) * size_t(locked.Pitch);
        for (int x = 0; x < width; ++x, in += 4, out += 4) {
            out[0] = in[2];
            out[1] = in[1];
            out[2] = in[0];
            out[3] = in[3];
        }
    }
    t.texture->UnlockRect(0);
}

// Copies the rectangle on the GPU into a render-target texture, kept while
// its size stays the same.
void PlatBackendGrabSprite(int sprite, const PlatSpriteRecord& s, int x, int y) {
    SpriteTexture& t = TextureOf(sprite);
    if (!CanDraw()) return;
    D3d9Flush();
    D3d9EndScene();
    if (!(t.grabbed && t.texture && t.width == s.width && t.height == s.height)) {
        Release(t.texture);
        t = SpriteTexture{};
        if (FAILED(D3d.device->CreateTexture(UINT(s.width), UINT(s.height), 1,
                                             D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8,
                                             D3DPOOL_DEFAULT, &t.texture, nullptr))) {
            t.texture = nullptr;
            return;
        }
        t.grabbed = true;
        t.width = s.width;
        t.height = s.height;
    }
    IDirect3DSurface9* back = nullptr;
    IDirect3DSurface9* target = nullptr;
    if (SUCCEEDED(D3d.device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back)) &&
        SUCCEEDED(t.texture->GetSurfaceLevel(0, &target))) {
        RECT from = {x, y, x + s.width, y + s.height};
        D3d.device->StretchRect(back, &from, target, nullptr, D3DTEXF_POINT);
    }
    Release(target);
    Release(back);
}

void PlatBackendReleaseSprite(int sprite) {
    if (static_cast<size_t>(sprite) >= D3d.textures.size()) return;
    SpriteTexture& t = TextureOf(sprite);
    if (t.texture && D3d.batchTexture == t.texture) {
        D3d9Flush();
        D3d.batchTexture = nullptr;
    }
    Release(t.texture);
    t = SpriteTexture{};
}

void PlatBackendReleaseSprites() {
    D3d9Flush();
    for (SpriteTexture& t : D3d.textures) Release(t.texture);
    D3d.textures.clear();
    D3d.batchTexture = nullptr;
}

// Queues the quad; Direct3D 9 samples pixel centres at whole coordinates, so
// the corners move half a pixel up and left to fill the pixels OpenGL fills.
void PlatBackendDrawQuad(int sprite, const PlatSpriteRecord&, const PlatQuad& q, bool silhouette,
                         const uint8_t color[4], bool opaque) {
    if (!CanDraw()) return;
    SpriteTexture& t = TextureOf(sprite);
    if (!t.texture) return;
    Batch(t.texture, silhouette, PlatScreen.quality == 0 ? D3DTEXF_POINT : D3DTEXF_LINEAR, opaque);
    const D3DCOLOR diffuse = D3DCOLOR_ARGB(color[3], color[0], color[1], color[2]);
    for (int i = 0; i < 4; ++i)
        D3d.batch.push_back({q.x[i] - 0.5f, q.y[i] - 0.5f, 0.0f, 1.0f, diffuse, q.u[i], q.v[i]});
}

// A silhouette of the white texel over the pixel.
void PlatBackendDrawPixel(int x, int y, uint32_t color) {
    if (!CanDraw() || !D3d.white) return;
    Batch(D3d.white, true, D3DTEXF_POINT, true);
    const D3DCOLOR diffuse = D3DCOLOR_ARGB(255, PlatRed(color), PlatGreen(color), PlatBlue(color));
    const float x0 = float(x) - 0.5f, y0 = float(y) - 0.5f, x1 = x0 + 1.0f, y1 = y0 + 1.0f;
    D3d.batch.push_back({x0, y0, 0.0f, 1.0f, diffuse, 0.5f, 0.5f});
    D3d.batch.push_back({x1, y0, 0.0f, 1.0f, diffuse, 0.5f, 0.5f});
    D3d.batch.push_back({x1, y1, 0.0f, 1.0f, diffuse, 0.5f, 0.5f});
    D3d.batch.push_back({x0, y1, 0.0f, 1.0f, diffuse, 0.5f, 0.5f});
}

// Clears the back buffer, or the drawing limit's part of it.
void PlatBackendClear(uint32_t color) {
    D3d9Recover();
    if (!D3d.device || D3d.lost) return;
    D3d9Flush();
    const D3DRECT limit = {PlatScreen.limitX0, PlatScreen.limitY0, PlatScreen.limitX1,
                           PlatScreen.limitY1};
    D3d.device->Clear(PlatScreen.limited ? 1 : 0, PlatScreen.limited ? &limit : nullptr,
                      D3DCLEAR_TARGET,
                      D3DCOLOR_XRGB(PlatRed(color), PlatGreen(color), PlatBlue(color)), 1.0f, 0);
}

void D3d9ApplyLimit() {
    if (!D3d.device) return;
    if (PlatScreen.limited) {
        const RECT limit = {PlatScreen.limitX0, PlatScreen.limitY0, PlatScreen.limitX1,
                            PlatScreen.limitY1};
        D3d.device->SetScissorRect(&limit);
    }
    D3d.device->SetRenderState(D3DRS_SCISSORTESTENABLE, PlatScreen.limited ? TRUE : FALSE);
}

void PlatBackendLimitDrawing() {
    if (!D3d.device || D3d.lost) return;
    D3d9Flush();
    D3d9ApplyLimit();
}
