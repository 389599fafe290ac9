// The operating system's side of an SDL window: its style bits and the drag
// by the title bar; x11/PlatWindowX11.cpp and win32/PlatWindowWin32.cpp
// implement it. Platform only.
#pragma once
#include <SDL.h>
#include <cstdint>

// Gives the window the style bits (see PlatformWindow.h), as far as the
// system can show them, keeping its inner size.
void PlatNativeSetStyle(SDL_Window* window, uint32_t style);
// The window's style bits now; `lastSet` is what the program set last, for
// systems that keep no bits of their own.
uint32_t PlatNativeGetStyle(SDL_Window* window, uint32_t lastSet);
// Moves the window with the mouse until the left button is released, as a
// drag of its title bar would; returns then.
void PlatNativeDrag(SDL_Window* window);
// The display scale the system's setting asks for, in percent (100: none).
int PlatNativeScalePercent();
// What the system needs settled before SDL's video starts.
void PlatNativeBeforeVideo();
// Gives a new window the program's icon.
void PlatNativeSetIcon(SDL_Window* window);
