// The X11 side of an SDL window: SDL shows the title bar and the sizing
// border of the style; the drag follows the pointer as the X server reports it.
#include "sdl/PlatWindowInternal.h"
#include "sdl/PlatWindowNative.h"

#include "PlatformWindow.h"

namespace {

constexpr uint32_t StyleThickFrame = 0x00040000; // sizing border

} // namespace

void PlatNativeSetStyle(SDL_Window* window, uint32_t style) {
    SDL_SetWindowBordered(window, (style & PlatStyleBorder) ? SDL_TRUE : SDL_FALSE);
    SDL_SetWindowResizable(window, (style & StyleThickFrame) ? SDL_TRUE : SDL_FALSE);
}

// X11 keeps no style bits: the window has what was set last.
uint32_t PlatNativeGetStyle(SDL_Window*, uint32_t lastSet) {
    return lastSet;
}

void PlatNativeBeforeVideo() {}

// The icon drawn in code: X11 windows carry their icon as pixels.
void PlatNativeSetIcon(SDL_Window* window) {
    if (SDL_Surface* icon = PlatIconCreate()) {
        SDL_SetWindowIcon(window, icon);
        SDL_FreeSurface(icon);
    }
}

// X11 has no display scale of its own that windows follow.
int PlatNativeScalePercent() {
    return 100;
}

// Runs its own loop, moving the window after the pointer.
void PlatNativeDrag(SDL_Window* window) {
    int startX = 0, startY = 0, windowX = 0, windowY = 0;
    SDL_PumpEvents();
    if (!(PlatGlobalPointer(window, &startX, &startY) & SDL_BUTTON_LMASK)) return;
    SDL_GetWindowPosition(window, &windowX, &windowY);
    bool captured = SDL_CaptureMouse(SDL_TRUE) == 0;
    int lastX = startX, lastY = startY;
    for (;;) {
        PlatPumpEvents();
        int x = 0, y = 0;
        if (!(PlatGlobalPointer(window, &x, &y) & SDL_BUTTON_LMASK)) break;
        if (x != lastX || y != lastY) {
            SDL_SetWindowPosition(window, windowX + x - startX, windowY + y - startY);
            lastX = x;
            lastY = y;
        }
        SDL_Delay(4);
    }
    if (captured) SDL_CaptureMouse(SDL_FALSE);
}
