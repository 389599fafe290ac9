// Message boxes on SDL2, standard error without a display.
#include "PlatformProcess.h"

#include <SDL.h>
#include <cstdio>

void PlatMessageBox(const std::string& title, const std::string& text) {
    if (SDL_ShowSimpleMessageBox(0, title.c_str(), text.c_str(), nullptr) == 0) return;
    std::fprintf(stderr, "%s: %s\n", title.c_str(), text.c_str());
    std::fflush(stderr);
}
