// Programs on a private X display, seen from outside: their windows' places,
// sizes and pictures, through the X tools (xwininfo, xprop, xwd).
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Standard output of a shell command (standard error dropped); the command
// and whatever it started are killed after `timeoutSeconds`.
std::string Sh(const std::string& command, int timeoutSeconds = 30);

// True as soon as `done` holds, false when `seconds` pass first.
bool WaitFor(double seconds, const std::function<bool()>& done);

// One screenshot of a window, as 0xRRGGBB pixels.
struct Shot {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
    uint32_t At(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};

// A window as the X server and its manager see it.
struct Geometry {
    int x = -1, y = -1, width = -1, height = -1;
    int frame[4] = {-1, -1, -1, -1}; // left, right, top, bottom kept by the manager
    bool maximised = false;
};

// Decodes an XWD dump of a TrueColor window; false for anything else or a short file.
bool DecodeXwd(const std::string& data, Shot* shot);
// True when every pixel repeats the top-left one of its `zoom` x `zoom` block.
bool BlockAligned(const Shot& s, int zoom);
// Number of pixels of the colour 0xRRGGBB.
size_t PixelsOf(const Shot& s, uint32_t rgb);
// Number of different colours in the picture.
size_t ColourCount(const Shot& s);
// True when the picture shows the level drawn at `zoom`: many colours, every
// one in whole blocks, and nowhere the `background` clear colour (a window
// just resized can show part of an earlier frame until the next one is
// drawn). Else false, with the reason added to `why`.
bool LevelDrawn(const Shot& s, int zoom, uint32_t background, std::string* why);
// Colours near the middle (within `nearWorld` world pixels at `zoom` screen
// pixels each) found nowhere beyond `farWorld` world pixels from it: what a
// sprite drawn there adds.
size_t MiddleOnlyColours(const Shot& s, int zoom, int nearWorld, int farWorld);

// Place and size of the window's inner area, its frame and whether the
// window manager has it maximised; -1 for what cannot be read.
Geometry WindowGeometry(const std::string& window);
// A screenshot of the window through the file `scratch`; false without one.
bool WindowScreenshot(const std::string& window, const std::string& scratch, Shot* shot);
