// Paces the frame loop at the game's step rate whatever the display does: a
// chain of start times one step apart, on exact fractions of a second, that
// the presents' own retrace waits only line up with the display. A frame or
// two late (a slow frame on a busy machine) are made up by not sleeping;
// after a stall the chain starts anew instead of running the missed steps.
// Standard C++ only: the clock is the caller's.
#pragma once
#include <cstdint>

// Every speed, gravity, cooldown and animation of the game counts these.
constexpr int PlatStepsPerSecond = 60;
// The most retraces a present is asked to wait (Direct3D 9 offers four).
constexpr int PlatPaceMaxInterval = 4;
// Steps the loop may fall behind and still make up; later than that is a
// stall (50 ms), after which the missed steps are dropped.
constexpr int PlatPaceCatchUpSteps = 3;

// Retraces each present should wait at a refresh rate of `hz` (0: unknown):
// N where hz is N times the step rate, within a hertz, so that every step
// shows for the same time; else 1, the chain making up the rest.
int PlatPaceInterval(int hz);

class PlatPacer {
  public:
    explicit PlatPacer(int64_t ticksPerSecond);

    // Forgets the chain: the next present starts a new one.
    void Reset();
    // A frame's present ended at `now`: the tick the next frame may start at
    // (`now` for at once).
    int64_t NextStart(int64_t now);

  private:
    int64_t freq;
    bool chained = false;
    int64_t base = 0; // the next frame starts at base + step * freq / PlatStepsPerSecond
    int64_t step = 0;

    int64_t Start(int64_t k) const { return base + k * freq / PlatStepsPerSecond; }
};
