// The window system giving or taking a window's focus, as SDL reports it.
#pragma once
#include "platform/PlatformWindow.h"
#include "platform/sdl/PlatWindowInternal.h"

// Sends the focus change of window `window` through the event queue, and
// drains the queue so that it has taken effect.
inline void SendFocus(int window, bool gained) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = SDL_GetWindowID(PlatSdlWindow(window));
    e.window.event = gained ? SDL_WINDOWEVENT_FOCUS_GAINED : SDL_WINDOWEVENT_FOCUS_LOST;
    SDL_PushEvent(&e);
    PlatEvent ignored;
    while (PlatNextEvent(&ignored)) {
    }
}
