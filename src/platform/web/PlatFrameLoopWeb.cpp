// The frame loop in the browser: the page's animation frames call it, and a
// frame runs when its step is due and no menu is open. The page stays
// responsive in between, and returns to the browser after every frame.
#include "PlatformLoop.h"
#include "web/PlatWeb.h"

#include <cstdlib>
#include <emscripten.h>

namespace {

void (*Frame)() = nullptr;

} // namespace

// The page counts the steps (for players curious about the rate, and tests).
EM_JS(void, WebStepDone, (), {
    if (Module.vrem) Module.vrem.stepDone();
});

namespace {

void AnimationFrame() {
    if (PlatWebMenuOpen() || !PlatWebStepDue(emscripten_get_now())) return;
    Frame();
    WebStepDone();
}

} // namespace

void PlatRunFrameLoop(void (*frame)()) {
    Frame = frame;
    // 0 frames a second: requestAnimationFrame. The call unwinds to the
    // browser and never comes back.
    emscripten_set_main_loop(AnimationFrame, 0, 1);
    std::abort();
}
