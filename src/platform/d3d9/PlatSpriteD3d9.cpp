// Direct3D 9 back-end: a device on the game window whose back buffer has the
// logical screen size and is stretched over the window by Present; sprites
// are textures drawn as pre-transformed quads with point sampling, batched
// per texture. Sprite textures live in the managed pool and survive a reset;
// the grabbed screen rectangle is copied on the GPU into a render target.
#include "common/PlatSpriteBackend.h"
#include "common/PlatSpriteCommon.h"
#include "d3d9/PlatD3d9.h"
#include "sdl/PlatWindowInternal.h"
#include "win32/PlatWin32.h"

#include <d3d9.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

struct Vertex {
    float x, y, z, rhw;
    D3DCOLOR color;
    float u, v;
};
constexpr DWORD VertexFormat = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;
// Quads per draw call, within 16-bit indices.
constexpr size_t BatchQuads = 8192;

struct SpriteTexture {
    IDirect3DTexture9* texture = nullptr;
    bool grabbed = false; // a render target in the default pool, filled by grabs
    int width = 0, height = 0;
};

// Everything the back-end holds.
struct D3d9State {
    bool videoStarted = false;
    IDirect3D9* d3d = nullptr;
    IDirect3DDevice9* device = nullptr;
    HWND window = nullptr;
    D3DPRESENT_PARAMETERS params{};
    DWORD maxTextureSide = 0;
    bool lost = false;
    bool inScene = false;
    bool culling = false;
    // The back buffer as last presented, for PlatBackendReadPresented.
    IDirect3DSurface9* presentedCopy = nullptr;
    bool presented = false;
    uint32_t presentedClear = 0;
    std::vector<SpriteTexture> textures; // indexed by sprite number
    std::vector<Vertex> batch;
    std::vector<uint16_t> indices; // two triangles for each quad a batch can hold
    IDirect3DTexture9* batchTexture = nullptr;
    bool batchSilhouette = false;
    DWORD batchFilter = D3DTEXF_POINT;
    // One white texel: one-pixel draws are silhouettes of it.
    IDirect3DTexture9* white = nullptr;
};

D3d9State D3d;

// Releases a COM object and clears the pointer.
template <class T> void Release(T*& object) {
    if (object) object->Release();
    object = nullptr;
}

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

void EndScene() {
    if (!D3d.inScene) return;
    D3d.device->EndScene();
    D3d.inScene = false;
}

// Draws and empties the pending batch.
void Flush() {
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

// Sets the fixed drawing state; a reset forgets it.
void ApplyStates() {
    IDirect3DDevice9* d = D3d.device;
    d->SetFVF(VertexFormat);
    d->SetRenderState(D3DRS_LIGHTING, FALSE);
    d->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
    d->SetRenderState(D3DRS_CULLMODE, D3d.culling ? D3DCULL_CCW : D3DCULL_NONE);
    d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    d->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    d->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    d->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    d->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
    d->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
    D3d.batchTexture = nullptr;
}

// Releases what lives in the default pool: the grabbed textures and the
// presented copy. A reset needs them gone; their sprites are remade later.
void ReleaseDefaultPool() {
    Flush();
    for (SpriteTexture& t : D3d.textures)
        if (t.grabbed) {
            Release(t.texture);
            t = SpriteTexture{};
        }
    Release(D3d.presentedCopy);
    D3d.presented = false;
    D3d.batchTexture = nullptr;
}

// The presentation parameters for the current screen size and pacing.
D3DPRESENT_PARAMETERS Parameters() {
    D3DPRESENT_PARAMETERS p{};
    p.Windowed = TRUE;
    p.SwapEffect = D3DSWAPEFFECT_DISCARD;
    // A screen without pixels still needs a back buffer; nothing is drawn into it.
    p.BackBufferWidth = UINT(std::max(PlatScreen.width, 1));
    p.BackBufferHeight = UINT(std::max(PlatScreen.height, 1));
    p.BackBufferFormat = D3DFMT_X8R8G8B8;
    p.BackBufferCount = 1;
    p.hDeviceWindow = D3d.window;
    p.PresentationInterval =
        PlatScreen.pacing ? D3DPRESENT_INTERVAL_ONE : D3DPRESENT_INTERVAL_IMMEDIATE;
    return p;
}

// Resets the device with the current parameters; false while it cannot be.
bool ResetDevice() {
    EndScene();
    ReleaseDefaultPool();
    D3d.params = Parameters();
    if (FAILED(D3d.device->Reset(&D3d.params))) {
        D3d.lost = true;
        return false;
    }
    D3d.lost = false;
    ApplyStates();
    return true;
}

// A lost device comes back once the system lets it: reset then.
void Recover() {
    if (!D3d.device || !D3d.lost) return;
    if (D3d.device->TestCooperativeLevel() != D3DERR_DEVICELOST) ResetDevice();
}

// Releases the device and every texture.
void ReleaseDevice() {
    EndScene();
    D3d.batch.clear();
    for (SpriteTexture& t : D3d.textures) Release(t.texture);
    D3d.textures.clear();
    Release(D3d.presentedCopy);
    Release(D3d.white);
    Release(D3d.device);
    D3d.window = nullptr;
    D3d.lost = false;
    D3d.presented = false;
}

// A device for `window`; the floating-point unit's precision stays as it is.
bool CreateDevice(HWND window) {
    ReleaseDevice();
    if (!D3d.d3d) D3d.d3d = Direct3DCreate9(D3D_SDK_VERSION);
    if (!D3d.d3d) return false;
    D3d.window = window;
    D3d.params = Parameters();
    const DWORD flags = D3DCREATE_FPU_PRESERVE | D3DCREATE_SOFTWARE_VERTEXPROCESSING;
    if (FAILED(D3d.d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window, flags, &D3d.params,
                                     &D3d.device))) {
        D3d.device = nullptr;
        D3d.window = nullptr;
        return false;
    }
    D3DCAPS9 caps{};
    D3d.device->GetDeviceCaps(&caps);
    D3d.maxTextureSide = std::min(caps.MaxTextureWidth, caps.MaxTextureHeight);
    ApplyStates();
    if (SUCCEEDED(D3d.device->CreateTexture(1, 1, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED,
                                            &D3d.white, nullptr))) {
        D3DLOCKED_RECT locked;
        if (SUCCEEDED(D3d.white->LockRect(0, &locked, nullptr, 0))) {
            *static_cast<uint32_t*>(locked.pBits) = 0xFFFFFFFFu;
            D3d.white->UnlockRect(0);
        }
    } else {
        D3d.white = nullptr;
    }
    return true;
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
void Batch(IDirect3DTexture9* texture, bool silhouette, DWORD filter) {
    if (D3d.batchTexture == texture && D3d.batchSilhouette == silhouette &&
        D3d.batchFilter == filter && D3d.batch.size() < BatchQuads * 4)
        return;
    Flush();
    D3d.batchTexture = texture;
    D3d.batchSilhouette = silhouette;
    D3d.batchFilter = filter;
}

} // namespace

void PlatBackendInit() {
    if (!D3d.videoStarted) D3d.videoStarted = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
}

// A device on the window (made when the window changed, else reset to the new
// back buffer size), cleared.
void PlatBackendOpenScreen() {
    PlatBackendReleaseSprites();
    HWND window = PlatWin32Handle(PlatSdlWindow(PlatScreen.window));
    if (!window) {
        ReleaseDevice();
        return;
    }
    if (!D3d.device || D3d.window != window) {
        if (!CreateDevice(window)) return;
    } else {
        ResetDevice();
    }
    PlatBackendClear(PlatScreen.clearColor);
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
    if (D3d.batchTexture == t.texture) Flush();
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
    Flush();
    EndScene();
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
        Flush();
        D3d.batchTexture = nullptr;
    }
    Release(t.texture);
    t = SpriteTexture{};
}

void PlatBackendReleaseSprites() {
    Flush();
    for (SpriteTexture& t : D3d.textures) Release(t.texture);
    D3d.textures.clear();
    D3d.batchTexture = nullptr;
}

// Queues the quad; Direct3D 9 samples pixel centres at whole coordinates, so
// the corners move half a pixel up and left to fill the pixels OpenGL fills.
void PlatBackendDrawQuad(int sprite, const PlatSpriteRecord&, const PlatQuad& q, bool silhouette,
                         const uint8_t color[4]) {
    if (!CanDraw()) return;
    SpriteTexture& t = TextureOf(sprite);
    if (!t.texture) return;
    Batch(t.texture, silhouette, PlatScreen.quality == 0 ? D3DTEXF_POINT : D3DTEXF_LINEAR);
    const D3DCOLOR diffuse = D3DCOLOR_ARGB(color[3], color[0], color[1], color[2]);
    for (int i = 0; i < 4; ++i)
        D3d.batch.push_back({q.x[i] - 0.5f, q.y[i] - 0.5f, 0.0f, 1.0f, diffuse, q.u[i], q.v[i]});
}

// A silhouette of the white texel over the pixel.
void PlatBackendDrawPixel(int x, int y, uint32_t color) {
    if (!CanDraw() || !D3d.white) return;
    Batch(D3d.white, true, D3DTEXF_POINT);
    const D3DCOLOR diffuse = D3DCOLOR_ARGB(255, PlatRed(color), PlatGreen(color), PlatBlue(color));
    const float x0 = float(x) - 0.5f, y0 = float(y) - 0.5f, x1 = x0 + 1.0f, y1 = y0 + 1.0f;
    D3d.batch.push_back({x0, y0, 0.0f, 1.0f, diffuse, 0.5f, 0.5f});
    D3d.batch.push_back({x1, y0, 0.0f, 1.0f, diffuse, 0.5f, 0.5f});
    D3d.batch.push_back({x1, y1, 0.0f, 1.0f, diffuse, 0.5f, 0.5f});
    D3d.batch.push_back({x0, y1, 0.0f, 1.0f, diffuse, 0.5f, 0.5f});
}

// Keeps a copy of the finished frame, presents it stretched over the window
// and notices a lost device.
bool PlatBackendPresent() {
    Recover();
    if (!D3d.device || D3d.lost) return false;
    Flush();
    EndScene();
    IDirect3DSurface9* back = nullptr;
    if (SUCCEEDED(D3d.device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back))) {
        if (!D3d.presentedCopy)
            D3d.device->CreateRenderTarget(D3d.params.BackBufferWidth, D3d.params.BackBufferHeight,
                                           D3DFMT_X8R8G8B8, D3DMULTISAMPLE_NONE, 0, FALSE,
                                           &D3d.presentedCopy, nullptr);
        if (D3d.presentedCopy)
            D3d.device->StretchRect(back, nullptr, D3d.presentedCopy, nullptr, D3DTEXF_POINT);
        Release(back);
    }
    D3d.presentedClear = PlatScreen.clearColor;
    const HRESULT result = D3d.device->Present(nullptr, nullptr, nullptr, nullptr);
    if (result == D3DERR_DEVICELOST) {
        D3d.lost = true;
        return false;
    }
    D3d.presented = D3d.presentedCopy != nullptr;
    return D3d.params.PresentationInterval == D3DPRESENT_INTERVAL_ONE;
}

void PlatBackendClear(uint32_t color) {
    Recover();
    if (!D3d.device || D3d.lost) return;
    Flush();
    D3d.device->Clear(0, nullptr, D3DCLEAR_TARGET,
                      D3DCOLOR_XRGB(PlatRed(color), PlatGreen(color), PlatBlue(color)), 1.0f, 0);
}

// The presentation interval is part of the parameters: it takes a reset.
void PlatBackendApplyPacing(bool) {
    if (D3d.device && !D3d.lost) ResetDevice();
}

// The device's cull mode: none, so mirrored quads show; on culls the quads
// that turn counter-clockwise on screen.
void PlatSpriteBackfaceCulling(int enabled) {
    D3d.culling = enabled != 0;
    if (!D3d.device) return;
    Flush();
    D3d.device->SetRenderState(D3DRS_CULLMODE, D3d.culling ? D3DCULL_CCW : D3DCULL_NONE);
}

// The last presented back buffer read back and stretched over the window's
// inner size with nearest-neighbour sampling.
bool PlatBackendReadPresented(std::vector<uint32_t>* pixels, int* width, int* height) {
    if (!D3d.device || !D3d.presented || !D3d.presentedCopy) return false;
    RECT client;
    if (!GetClientRect(D3d.window, &client)) return false;
    const int w = client.right - client.left, h = client.bottom - client.top;
    const int bw = int(D3d.params.BackBufferWidth), bh = int(D3d.params.BackBufferHeight);
    if (w <= 0 || h <= 0) return false;
    IDirect3DSurface9* copy = nullptr;
    if (FAILED(D3d.device->CreateOffscreenPlainSurface(UINT(bw), UINT(bh), D3DFMT_X8R8G8B8,
                                                       D3DPOOL_SYSTEMMEM, &copy, nullptr)))
        return false;
    D3DLOCKED_RECT locked;
    bool ok = SUCCEEDED(D3d.device->GetRenderTargetData(D3d.presentedCopy, copy)) &&
              SUCCEEDED(copy->LockRect(&locked, nullptr, D3DLOCK_READONLY));
    if (ok) {
        const bool empty = PlatScreen.width <= 0 || PlatScreen.height <= 0;
        const uint32_t clear = 0xFF000000u | D3d.presentedClear;
        pixels->assign(size_t(w) * size_t(h), clear);
        for (int y = 0; y < h && !empty; ++y) {
            const auto* row = reinterpret_cast<const uint8_t*>(locked.pBits) +
                              size_t(int64_t(y) * bh / h) * size_t(locked.Pitch);
            for (int x = 0; x < w; ++x) {
                const uint8_t* p = row + size_t(int64_t(x) * bw / w) * 4;
                (*pixels)[size_t(y) * size_t(w) + size_t(x)] =
                    0xFF000000u | p[0] << 16 | p[1] << 8 | p[2];
            }
        }
        copy->UnlockRect();
        *width = w;
        *height = h;
    }
    Release(copy);
    return ok;
}

void PlatBackendEnd() {
    ReleaseDevice();
    Release(D3d.d3d);
    if (D3d.videoStarted) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    D3d.videoStarted = false;
}

void PlatD3d9LoseDevice() {
    if (!D3d.device) return;
    EndScene();
    ReleaseDefaultPool();
    D3d.lost = true;
}

bool PlatD3d9DeviceReady() {
    return D3d.device && !D3d.lost;
}

uint32_t PlatD3d9CullMode() {
    DWORD mode = 0;
    if (D3d.device) D3d.device->GetRenderState(D3DRS_CULLMODE, &mode);
    return mode;
}
