// Timer pacing of flips over SDL's performance counter and display modes.
#include "common/PlatPace.h"

#include "common/PlatSpriteCommon.h"
#include "sdl/PlatWindowInternal.h"

#include <SDL.h>
#include <algorithm>
#include <cstdint>

namespace {

// Present timing, in performance-counter ticks.
constexpr int PaceSamples = 16;
uint64_t PaceSample[PaceSamples] = {};
int PaceCount = 0;
uint64_t LastFlipEnd = 0;
uint64_t Deadline = 0;
int PaceRefresh = 60;

// Waits until the performance counter reaches `until`.
void SleepUntil(uint64_t until) {
    const uint64_t freq = SDL_GetPerformanceFrequency();
    for (;;) {
        uint64_t now = SDL_GetPerformanceCounter();
        if (now >= until) return;
        uint64_t ms = (until - now) * 1000 / freq;
        if (ms >= 2) SDL_Delay(static_cast<Uint32>(ms - 1));
    }
}

} // namespace

// Refresh rate of the display showing the window; 60 when unknown.
int PlatRefreshRate(int window) {
    SDL_Window* w = PlatSdlWindow(window);
    if (!w) return 60;
    int index = SDL_GetWindowDisplayIndex(w);
    SDL_DisplayMode mode;
    if (index < 0 || SDL_GetCurrentDisplayMode(index, &mode) != 0) return 60;
    return mode.refresh_rate > 0 ? mode.refresh_rate : 60;
}

// Forgets present timings and reads the refresh rate again.
void PlatPaceReset() {
    PaceCount = 0;
    LastFlipEnd = 0;
    Deadline = 0;
    PaceRefresh = PlatRefreshRate(PlatScreen.window);
}

// Sleeps out the refresh period when presents do not wait for the retrace.
void PlatPaceAfterFlip(bool swapWaits) {
    uint64_t now = SDL_GetPerformanceCounter();
    if (!PlatScreen.pacing) {
        LastFlipEnd = now;
        PaceCount = 0;
        Deadline = 0;
        return;
    }
    const uint64_t period = SDL_GetPerformanceFrequency() / uint64_t(std::max(PaceRefresh, 1));
    // Time from the end of the last flip to the end of this present, our own
    // sleep excluded: about one period when the present waits for the retrace.
    if (LastFlipEnd != 0) {
        PaceSample[PaceCount % PaceSamples] = now - LastFlipEnd;
        ++PaceCount;
    }
    bool timer = !swapWaits;
    if (!timer && PaceCount >= PaceSamples) {
        uint64_t sum = 0;
        for (uint64_t t : PaceSample) sum += t;
        timer = sum / PaceSamples < period * 9 / 10;
    }
    if (timer) {
        if (Deadline == 0 || now >= Deadline + period) {
            Deadline = now; // far behind or first: restart the chain without waiting
        } else {
            SleepUntil(Deadline);
        }
        Deadline += period;
    } else {
        Deadline = 0;
    }
    LastFlipEnd = SDL_GetPerformanceCounter();
}
