// State of the Direct3D 9 back-end, shared between its files; platform only.
#pragma once
#include "common/PlatSpriteCommon.h"
#include "win32/PlatWin32.h"

#include <d3d9.h>

#include <cstdint>
#include <vector>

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
    bool batchOpaque = false; // drawn without blending
    // One white texel: one-pixel draws are silhouettes of it.
    IDirect3DTexture9* white = nullptr;
};

// Releases a COM object and clears the pointer.
template <class T> inline void Release(T*& object) {
    if (object) object->Release();
    object = nullptr;
}

extern D3d9State D3d;

// Ends the scene the first draw since the last present began.
void D3d9EndScene();
// Draws and empties the pending batch.
void D3d9Flush();
// A lost device comes back once the system lets it: reset then.
void D3d9Recover();
// Scissors drawing to PlatScreen's drawing limit, if any.
void D3d9ApplyLimit();
