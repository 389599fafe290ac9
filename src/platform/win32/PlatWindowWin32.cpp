// The Windows side of an SDL window: its real style bits, and the drag by
// the title bar that the system itself runs.
#include "sdl/PlatWindowNative.h"
#include "win32/PlatWin32.h"

#include <SDL_syswm.h>

HWND PlatWin32Handle(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_WINDOWS)
        return nullptr;
    return info.info.win.window;
}

// Writes the bits and has the frame drawn anew; the caller restores the inner size.
void PlatNativeSetStyle(SDL_Window* window, uint32_t style) {
    HWND hwnd = PlatWin32Handle(window);
    if (!hwnd) return;
    // Visibility and the maximised and minimised states are the window's own.
    const LONG keep = GetWindowLongA(hwnd, GWL_STYLE) & (WS_VISIBLE | WS_MAXIMIZE | WS_MINIMIZE);
    SetWindowLongA(hwnd, GWL_STYLE, static_cast<LONG>(style & ~uint32_t(WS_VISIBLE)) | keep);
    SetWindowPos(hwnd, nullptr, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

uint32_t PlatNativeGetStyle(SDL_Window* window, uint32_t lastSet) {
    HWND hwnd = PlatWin32Handle(window);
    return hwnd ? static_cast<uint32_t>(GetWindowLongA(hwnd, GWL_STYLE)) : lastSet;
}

// The window class SDL registers takes the program's own icon resource (id
// 1, every size from 16 to 256 pixels) for the title bar, the taskbar and
// Alt+Tab.
void PlatNativeBeforeVideo() {
    SDL_SetHint(SDL_HINT_WINDOWS_INTRESOURCE_ICON, "1");
    SDL_SetHint(SDL_HINT_WINDOWS_INTRESOURCE_ICON_SMALL, "1");
}

// The class icon stays: a window icon set from pixels would replace its sizes.
void PlatNativeSetIcon(SDL_Window*) {}

// The system's density: the program's manifest declares it aware of the
// density, so this is the real one and not 96.
int PlatNativeScalePercent() {
    HDC screen = GetDC(nullptr);
    const int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSX) : 0;
    if (screen) ReleaseDC(nullptr, screen);
    return dpi > 0 ? (dpi * 100 + 48) / 96 : 100;
}

// The system's own move loop, as a press on the caption starts it.
void PlatNativeDrag(SDL_Window* window) {
    HWND hwnd = PlatWin32Handle(window);
    if (!hwnd || !(GetAsyncKeyState(VK_LBUTTON) & 0x8000)) return;
    ReleaseCapture();
    SendMessageA(hwnd, WM_NCLBUTTONDOWN, HTCAPTION, 0);
}
