// Step pacing in the browser. The page's animation frames (one per display
// refresh) drive the loop, and nothing may sleep; a step runs in the first
// animation frame from a little before its start time on. The chain of start
// times is the desktop's (common/PlatPacer.cpp), so 60 steps a second hold at
// 60, 75, 120 or 144 Hz alike, each step shown whole, none run twice in a
// frame.
#include "common/PlatPace.h"
#include "common/PlatPacer.h"
#include "common/PlatSpriteCommon.h"
#include "web/PlatWeb.h"

#include <emscripten.h>

namespace {

// Ticks are microseconds of the page's clock.
constexpr int64_t TicksPerSecond = 1000000;
// Animation frames arrive up to a millisecond or two off the display's beat:
// one that early still runs its step, or the step would show a whole display
// frame late. Less than half a frame at 144 Hz, so no frame runs a step early.
constexpr int64_t EarlyTicks = 3000;

PlatPacer Pacer{TicksPerSecond};
int64_t NextStart = 0;

int64_t Ticks(double ms) {
    return int64_t(ms * 1000.0);
}

} // namespace

bool PlatWebStepDue(double nowMs) {
    return !PlatScreen.pacing || Ticks(nowMs) >= NextStart - EarlyTicks;
}

// The browser tells pages no refresh rate; the animation frames follow it.
int PlatRefreshRate(int) {
    return PlatStepsPerSecond;
}

// A hidden page gets no animation frames at all, so a frame that runs is seen.
bool PlatPaceWindowShown(int) {
    return true;
}

// Presents never wait here: the animation frame is the retrace.
int PlatPaceWantedInterval() {
    return PlatScreen.pacing ? 1 : 0;
}

void PlatPaceReset() {
    Pacer.Reset();
    NextStart = 0;
}

bool PlatPaceRefreshChanged() {
    return false;
}

void PlatPaceAfterFlip() {
    if (!PlatScreen.pacing) {
        Pacer.Reset();
        return;
    }
    NextStart = Pacer.NextStart(Ticks(emscripten_get_now()));
}
