// Driver selection for headless runs.
#include "PlatformHeadless.h"

#include <SDL.h>

void PlatUseHeadlessDrivers() {
    // Overwrite 0 keeps a driver the caller chose on purpose.
    SDL_setenv("SDL_VIDEODRIVER", "dummy", 0);
    SDL_setenv("SDL_AUDIODRIVER", "dummy", 0);
}

bool PlatHeadless() {
    const char* driver = SDL_getenv("SDL_VIDEODRIVER");
    return driver && (SDL_strcmp(driver, "dummy") == 0 || SDL_strcmp(driver, "offscreen") == 0);
}
