// The frame loop on systems whose flips wait: a plain loop.
#include "PlatformLoop.h"

void PlatRunFrameLoop(void (*frame)()) {
    for (;;) frame();
}
