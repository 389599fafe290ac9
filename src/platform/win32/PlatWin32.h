// What the Windows files and the Direct3D 9 back-end share; platform only.
#pragma once
#include <SDL.h>
#include <windows.h>

// The system's handle of an SDL window, or null.
HWND PlatWin32Handle(SDL_Window* window);
