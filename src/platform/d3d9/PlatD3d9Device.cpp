// The Direct3D 9 device: made on the game window, reset for a new back buffer
// size or pacing and after a loss, presented, and read back for tests.
#include "common/PlatPace.h"
#include "common/PlatSpriteBackend.h"
#include "d3d9/PlatD3d9.h"
#include "d3d9/PlatD3d9State.h"
#include "sdl/PlatWindowInternal.h"

#include <algorithm>
#include <vector>

namespace {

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
    D3d9ApplyLimit();
    D3d.batchTexture = nullptr;
}

// Releases what lives in the default pool: the grabbed textures and the
// presented copy. A reset needs them gone; their sprites are remade later.
void ReleaseDefaultPool() {
    D3d9Flush();
    for (SpriteTexture& t : D3d.textures)
        if (t.grabbed) {
            Release(t.texture);
            t = SpriteTexture{};
        }
    Release(D3d.presentedCopy);
    D3d.presented = false;
    D3d.batchTexture = nullptr;
}

// The presentation interval for `retraces` retraces, as far as the adapter
// offers it; one otherwise, the timer making up the rest.
UINT PresentationInterval(int retraces) {
    static const UINT Intervals[] = {D3DPRESENT_INTERVAL_IMMEDIATE, D3DPRESENT_INTERVAL_ONE,
                                     D3DPRESENT_INTERVAL_TWO, D3DPRESENT_INTERVAL_THREE,
                                     D3DPRESENT_INTERVAL_FOUR};
    if (retraces <= 0) return D3DPRESENT_INTERVAL_IMMEDIATE;
    if (retraces > 4) retraces = 1;
    D3DCAPS9 caps{};
    if (retraces > 1 && D3d.d3d &&
        SUCCEEDED(D3d.d3d->GetDeviceCaps(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, &caps)) &&
        (caps.PresentationIntervals & Intervals[retraces]) != 0)
        return Intervals[retraces];
    return D3DPRESENT_INTERVAL_ONE;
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
    p.PresentationInterval = PresentationInterval(PlatPaceWantedInterval());
    return p;
}

// Resets the device with the current parameters; false while it cannot be.
bool ResetDevice() {
    D3d9EndScene();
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

// Releases the device and every texture.
void ReleaseDevice() {
    D3d9EndScene();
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

} // namespace

void D3d9Recover() {
    if (!D3d.device || !D3d.lost) return;
    if (D3d.device->TestCooperativeLevel() != D3DERR_DEVICELOST) ResetDevice();
}

void PlatBackendInit() {
    if (!D3d.videoStarted) D3d.videoStarted = PlatVideoInit();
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

// Keeps a copy of the finished frame when asked to, presents it stretched over the window
// and notices a lost device.
void PlatBackendPresent() {
    D3d9Recover();
    if (!D3d.device || D3d.lost) return;
    D3d9Flush();
    D3d9EndScene();
    IDirect3DSurface9* back = nullptr;
    if (SUCCEEDED(D3d.device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back))) {
        if (!D3d.presentedCopy && PlatScreen.keepPresented)
            D3d.device->CreateRenderTarget(D3d.params.BackBufferWidth, D3d.params.BackBufferHeight,
                                           D3DFMT_X8R8G8B8, D3DMULTISAMPLE_NONE, 0, FALSE,
                                           &D3d.presentedCopy, nullptr);
        if (D3d.presentedCopy && PlatScreen.keepPresented)
            D3d.device->StretchRect(back, nullptr, D3d.presentedCopy, nullptr, D3DTEXF_POINT);
        Release(back);
    }
    D3d.presentedClear = PlatScreen.clearColor;
    const HRESULT result = D3d.device->Present(nullptr, nullptr, nullptr, nullptr);
    if (result == D3DERR_DEVICELOST) {
        D3d.lost = true;
        return;
    }
    D3d.presented = PlatScreen.keepPresented && D3d.presentedCopy != nullptr;
}

// The presentation interval is part of the parameters: it takes a reset.
void PlatBackendApplyPacing(int) {
    if (D3d.device && !D3d.lost) ResetDevice();
}

// The device's cull mode: none, so mirrored quads show; on culls the quads
// that turn counter-clockwise on screen.
void PlatSpriteBackfaceCulling(int enabled) {
    D3d.culling = enabled != 0;
    if (!D3d.device) return;
    D3d9Flush();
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
    D3d9EndScene();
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
