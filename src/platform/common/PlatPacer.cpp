// Step pacing over a clock of the caller's.
#include "common/PlatPacer.h"

#include <cstdlib>

int PlatPaceInterval(int hz) {
    for (int n = 2; n <= PlatPaceMaxInterval; n++)
        if (std::abs(hz - n * PlatStepsPerSecond) <= 1) return n;
    return 1;
}

PlatPacer::PlatPacer(int64_t ticksPerSecond) : freq(ticksPerSecond > 0 ? ticksPerSecond : 1) {}

void PlatPacer::Reset() {
    chained = false;
    step = 0;
}

int64_t PlatPacer::NextStart(int64_t now) {
    const int64_t period = freq / PlatStepsPerSecond;
    if (!chained || now >= Start(step) + PlatPaceCatchUpSteps * period) {
        // The first frame, or one after a stall (a dragged window, a machine
        // waking up): a new chain from this present, the missed steps not run.
        chained = true;
        base = now;
        step = 1;
    }
    const int64_t start = Start(step);
    if (++step > PlatStepsPerSecond) { // rebase every second: exact, and step stays small
        base += freq;
        step -= PlatStepsPerSecond;
    }
    return start;
}
