// Flip pacing over SDL's performance counter and display modes.
#include "common/PlatPace.h"

#include "common/PlatPacer.h"
#include "common/PlatSpriteCommon.h"
#include "sdl/PlatWindowInternal.h"

#include <SDL.h>
#include <chrono>
#include <thread>

namespace {

int PaceRefresh = 60;
int FramesSinceCheck = 0;

PlatPacer& Pacer() {
    static PlatPacer pacer{int64_t(SDL_GetPerformanceFrequency())};
    return pacer;
}

// Sleeps until the performance counter reaches `until`, as finely as the
// system sleeps; never spins, which keeps a hidden game cheap. A late wake
// moves no later start.
void SleepUntil(int64_t until) {
    const int64_t freq = int64_t(SDL_GetPerformanceFrequency());
    const int64_t now = int64_t(SDL_GetPerformanceCounter());
    if (now >= until) return;
    const int64_t left = until - now;
    std::this_thread::sleep_for(
        std::chrono::nanoseconds(left / freq * 1000000000 + left % freq * 1000000000 / freq));
}

} // namespace

int PlatRefreshRate(int window) {
    SDL_Window* w = PlatSdlWindow(window);
    if (!w) return 60;
    int index = SDL_GetWindowDisplayIndex(w);
    SDL_DisplayMode mode;
    if (index < 0 || SDL_GetCurrentDisplayMode(index, &mode) != 0) return 60;
    return mode.refresh_rate > 0 ? mode.refresh_rate : 60;
}

// A screen without a window of its own (the headless tools) always draws.
bool PlatPaceWindowShown(int window) {
    SDL_Window* w = PlatSdlWindow(window);
    return !w || !(SDL_GetWindowFlags(w) & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN));
}

int PlatPaceWantedInterval() {
    return PlatScreen.pacing ? PlatPaceInterval(PaceRefresh) : 0;
}

void PlatPaceReset() {
    Pacer().Reset();
    PaceRefresh = PlatRefreshRate(PlatScreen.window);
    FramesSinceCheck = 0;
}

bool PlatPaceRefreshChanged() {
    if (++FramesSinceCheck < PlatStepsPerSecond) return false;
    FramesSinceCheck = 0;
    const int hz = PlatRefreshRate(PlatScreen.window);
    if (hz == PaceRefresh) return false;
    PlatPaceReset();
    return true;
}

void PlatPaceAfterFlip() {
    PlatPacer& pacer = Pacer();
    if (!PlatScreen.pacing) {
        pacer.Reset();
        return;
    }
    SleepUntil(pacer.NextStart(int64_t(SDL_GetPerformanceCounter())));
}
