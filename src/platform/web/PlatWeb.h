// Shared between the browser's platform files; platform only.
#pragma once
#include <cstdint>

// Whether the next step is due at the page's clock `nowMs` (the animation
// frame's time); true from a little before its start time on.
bool PlatWebStepDue(double nowMs);
// True while the popup menu is open: no frame runs, as while a modal menu
// is shown elsewhere.
bool PlatWebMenuOpen();
