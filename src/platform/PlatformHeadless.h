// Start-up choices for programs that run the game without a screen or speakers.
#pragma once

// Selects the dummy video and audio drivers unless SDL_VIDEODRIVER /
// SDL_AUDIODRIVER are already set; call before any platform service starts.
void PlatUseHeadlessDrivers();

// True when the video driver asked for is a headless one (dummy or
// offscreen): nobody could answer a modal box, so messages go to standard
// error instead.
bool PlatHeadless();
