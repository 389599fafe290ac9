// The browser's side of the game's window, the page's canvas: a window
// without a title bar is the page's own full-screen mode (of the element that
// holds the canvas and the menu, so the menu shows there too); the canvas
// does not move, so there is nothing to drag.
#include "sdl/PlatWindowInternal.h"
#include "sdl/PlatWindowNative.h"
#include "PlatformWindow.h"

#include <emscripten.h>

namespace {

SDL_Window* FullWindow = nullptr; // the window last sent to full screen
bool FullAsked = false;           // the game's style asks for full screen
int NormalWidth = 0, NormalHeight = 0;

// Posts a size change of `window`; changes the event queue.
void PostResized(int window) {
    PlatEvent event;
    event.kind = PlatEventResized;
    event.window = window;
    PlatPostEvent(event);
}

} // namespace

EM_JS(void, WebAskFullscreen, (int on), {
    if (Module.vrem) Module.vrem.fullscreen(!!on);
});

void PlatNativeSetStyle(SDL_Window* window, uint32_t style) {
    const bool full = !(style & PlatStyleBorder);
    if (full == FullAsked) return;
    FullAsked = full;
    if (full) {
        SDL_GetWindowSize(window, &NormalWidth, &NormalHeight);
        FullWindow = window;
    }
    WebAskFullscreen(full ? 1 : 0);
}

// The page's full screen began or ended (also by the browser's own means, or
// refused): the canvas takes the screen's size or its own back, and an end
// the game did not ask for restores the window as the system's restore does.
extern "C" EMSCRIPTEN_KEEPALIVE void PlatWebFullscreenChanged(int on, int width, int height) {
    if (!FullWindow) return;
    const int window = PlatWindowNumberOf(SDL_GetWindowID(FullWindow));
    if (window == 0) return;
    if (on) {
        SDL_SetWindowSize(FullWindow, width, height);
        PostResized(window);
        return;
    }
    SDL_SetWindowSize(FullWindow, NormalWidth, NormalHeight);
    if (FullAsked) {
        FullAsked = false;
        PlatWindowRestore(window);
    }
    PostResized(window);
}

uint32_t PlatNativeGetStyle(SDL_Window*, uint32_t lastSet) {
    return lastSet;
}

void PlatNativeBeforeVideo() {}

// The page's own icon is the window's.
void PlatNativeSetIcon(SDL_Window*) {}

// Pages have no display scale of their own: the canvas is sized in the
// page's pixels, which the browser maps onto the display's.
int PlatNativeScalePercent() {
    return 100;
}

void PlatNativeDrag(SDL_Window*) {}

uint32_t PlatGlobalPointer(SDL_Window*, int* x, int* y) {
    return SDL_GetMouseState(x, y);
}
