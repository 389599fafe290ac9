// Programs on a private X display, seen from outside: their windows' places,
// sizes and pictures, through the X tools.
#include "XWindows.h"

#include "TestSupport.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <thread>

std::string Sh(const std::string& command, int timeoutSeconds) {
    return RunProgram({"/bin/sh", "-c", command}, "", {}, timeoutSeconds).out;
}

// done is tried before the deadline is checked, so it runs at least once even for zero seconds;
// after that it is tried every 100 ms.
bool WaitFor(double seconds, const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
        if (done()) return true;
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

bool DecodeXwd(const std::string& data, Shot* shot) {
    // Gives header word i as a big-endian 32-bit number; the 100-byte check below keeps every word
    // read, up to word 19, inside data.
    auto card = [&](size_t i) -> uint32_t {
        const auto* b = reinterpret_cast<const unsigned char*>(data.data()) + 4 * i;
        return uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3];
    };
    // Word 1 must be file version 7 and word 2 pixmap format 2 (ZPixmap).
    if (data.size() < 100 || card(1) != 7 || card(2) != 2) return false;
    const uint32_t headerSize = card(0), width = card(4), height = card(5), byteOrder = card(7);
    const uint32_t bpp = card(11), stride = card(12), ncolors = card(19);
    const uint32_t masks[3] = {card(14), card(15), card(16)};
    if ((bpp != 32 && bpp != 24) || width == 0 || height == 0 || width > 8192 || height > 8192)
        return false;
    // Pixels follow the header and ncolors colour map entries of 12 bytes each: a 120-byte header
    // with 256 entries starts the pixels at 120 + 3072 = 3192.
    const size_t start = size_t(headerSize) + size_t(ncolors) * 12;
    if (stride < width * (bpp / 8) || data.size() < start + size_t(stride) * height) return false;
    shot->width = int(width);
    shot->height = int(height);
    shot->pixels.assign(size_t(width) * height, 0);
    for (uint32_t y = 0; y < height; y++) {
        for (uint32_t x = 0; x < width; x++) {
            const auto* p = reinterpret_cast<const unsigned char*>(data.data()) + start +
                            size_t(y) * stride + size_t(x) * (bpp / 8);
            // byteOrder 0 makes the first byte the least significant, so bytes 56 34 12 00 give
            // 0x00123456; any other value makes it the most significant.
            uint32_t v = 0;
            for (uint32_t k = 0; k < bpp / 8; k++)
                v |= uint32_t(p[k]) << (byteOrder == 0 ? 8 * k : 8 * (bpp / 8 - 1 - k));
            uint32_t rgb = 0;
            // Each mask is shifted down to its lowest set bit and cut to 8 bits, then packed as
            // red, green, blue: masks 0xFF0000, 0xFF00, 0xFF turn 0x00123456 into 0x123456.
            for (uint32_t mask : masks) {
                uint32_t shift = 0;
                while (mask && !(mask >> shift & 1)) shift++;
                rgb = rgb << 8 | ((v & mask) >> shift & 0xFF);
            }
            shot->pixels[size_t(y) * width + x] = rgb;
        }
    }
    return true;
}

bool BlockAligned(const Shot& s, int zoom) {
    // zoom must be positive; with zoom 3, pixel (7, 4) is compared with (6, 3). Partial blocks at
    // the right and bottom edges are checked too.
    for (int y = 0; y < s.height; y++)
        for (int x = 0; x < s.width; x++)
            if (s.At(x, y) != s.At(x - x % zoom, y - y % zoom)) return false;
    return true;
}

size_t PixelsOf(const Shot& s, uint32_t rgb) {
    size_t n = 0;
    for (uint32_t p : s.pixels) n += p == rgb;
    return n;
}

size_t ColourCount(const Shot& s) {
    return std::set<uint32_t>(s.pixels.begin(), s.pixels.end()).size();
}

bool LevelDrawn(const Shot& s, int zoom, uint32_t background, std::string* why) {
    *why += " colours " + std::to_string(ColourCount(s));
    // The count goes into why on every call, success included; below 16 colours no other reason is
    // added.
    if (ColourCount(s) < 16) return false; // not drawn yet
    if (!BlockAligned(s, zoom)) {
        *why += ", not in blocks of " + std::to_string(zoom);
        return false;
    }
    if (PixelsOf(s, background) != 0) {
        *why += ", background showing";
        return false;
    }
    return true;
}

size_t MiddleOnlyColours(const Shot& s, int zoom, int nearWorld, int farWorld) {
    std::set<uint32_t> near, far;
    const int cx = s.width / 2, cy = s.height / 2;
    for (int y = 0; y < s.height; y++) {
        for (int x = 0; x < s.width; x++) {
            // Integer division gives world distance: with zoom 2 and cx 100, x 95 gives dx 2.
            // Pixels between the two squares go into neither set.
            const int dx = std::abs(x - cx) / zoom, dy = std::abs(y - cy) / zoom;
            if (dx < nearWorld && dy < nearWorld) near.insert(s.At(x, y));
            if (dx > farWorld || dy > farWorld) far.insert(s.At(x, y));
        }
    }
    size_t n = 0;
    for (uint32_t c : near) n += far.count(c) == 0;
    return n;
}

// Reads "Label: number" from xwininfo's output; -1 when it is missing.
static int Field(const std::string& text, const std::string& label) {
    // atoi skips the spaces after the label and gives 0 when no digits follow.
    size_t at = text.find(label);
    return at == std::string::npos ? -1 : std::atoi(text.c_str() + at + label.size());
}

Geometry WindowGeometry(const std::string& window) {
    Geometry g;
    const std::string info = Sh("xwininfo -id " + window);
    g.x = Field(info, "Absolute upper-left X:");
    g.y = Field(info, "Absolute upper-left Y:");
    g.width = Field(info, "Width:");
    g.height = Field(info, "Height:");
    const std::string props = Sh("xprop -id " + window + " _NET_FRAME_EXTENTS _NET_WM_STATE");
    size_t eq = props.find("_NET_FRAME_EXTENTS(CARDINAL) = ");
    // 31 is the length of the searched text; fields sscanf cannot read keep their -1.
    if (eq != std::string::npos)
        std::sscanf(props.c_str() + eq + 31, "%d, %d, %d, %d", &g.frame[0], &g.frame[1],
                    &g.frame[2], &g.frame[3]);
    // Both the vertical and the horizontal state must be listed.
    g.maximised = props.find("_NET_WM_STATE_MAXIMIZED_VERT") != std::string::npos &&
                  props.find("_NET_WM_STATE_MAXIMIZED_HORZ") != std::string::npos;
    return g;
}

bool WindowScreenshot(const std::string& window, const std::string& scratch, Shot* shot) {
    // Success rests on decoding alone, not on the exit status of xwd; the scratch file is removed
    // either way.
    Sh("xwd -silent -id " + window + " -out " + scratch);
    const bool ok = DecodeXwd(ReadFileBytes(scratch), shot);
    std::remove(scratch.c_str());
    return ok;
}
