// Flip pacing: the game steps at PlatStepsPerSecond on every display (60,
// 75, 144 Hz, variable, virtual, wine's, a minimised window's). A timer paces
// the steps; the presents' retrace waits only line them up with the display.
// Platform only.
#pragma once

// Retraces the back-end should ask each present to wait: 0 with pacing off,
// else what the display's refresh rate calls for.
int PlatPaceWantedInterval();
// Call right after each present (or a frame that presented nothing): sleeps
// until the next step is due.
void PlatPaceAfterFlip();
// Starts the chain of step times anew and reads the refresh rate again (new
// screen, pacing change).
void PlatPaceReset();
// True when the refresh rate of the window's display changed since the last
// reset or check (the window moved to another display, the mode changed);
// checked about once a second, so cheap to call every frame.
bool PlatPaceRefreshChanged();
// Refresh rate of the display showing `window`; 60 when unknown.
int PlatRefreshRate(int window);
// Whether `window` can show anything now: not minimised, not hidden.
bool PlatPaceWindowShown(int window);
