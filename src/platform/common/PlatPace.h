// Timer pacing of flips, for displays whose presents do not wait for the
// vertical retrace (virtual displays, some drivers, wine); platform only.
#pragma once

// Call right after each present. `swapWaits` tells whether the back-end could
// ask the present to wait for the retrace; when it could not, or the presents
// are seen not to wait, this sleeps out the display's refresh period instead.
void PlatPaceAfterFlip(bool swapWaits);
// Forgets the measured present timings (new screen or pacing change).
void PlatPaceReset();
// Refresh rate of the display showing `window`; 60 when unknown.
int PlatRefreshRate(int window);
