// The program icon: the lit orb with a dark rim that the game's window shows,
// drawn at every size the desktops ask for, and packed as a Windows icon.
#include "DataGen.h"

#include <cmath>

namespace {

// Samples per pixel along each axis: the edge and the rim are smoothed by the
// share of samples inside them.
constexpr int Samples = 8;

// Colour of the orb at (dx, dy), in units of its radius from its centre, as
// 0..255 channels; `rimFrom` is the distance where the dark rim begins. Only
// basic operations and square roots, so every system draws the same bytes.
void OrbColour(double dx, double dy, double rimFrom, double rgb[3]) {
    const double d2 = dx * dx + dy * dy;
    const double nz = std::sqrt(std::fmax(0.0, 1.0 - d2));
    // Light from the upper left, a small bright spot (light to the 24th).
    const double light = std::fmax(0.0, -dx * 0.5 - dy * 0.6 + nz * 0.62);
    const double l2 = light * light, l4 = l2 * l2, l8 = l4 * l4, l16 = l8 * l8;
    const double spot = l16 * l8;
    rgb[0] = std::fmin(255.0, 40 + 60 * light + 155 * spot);
    rgb[1] = std::fmin(255.0, 120 + 110 * light + 25 * spot);
    rgb[2] = std::fmin(255.0, 90 + 80 * light + 85 * spot);
    if (d2 > rimFrom * rimFrom)
        for (int c = 0; c < 3; c++) rgb[c] *= 0.45;
}

int RoundChannel(double v) {
    return static_cast<int>(std::fmin(255.0, v + 0.5));
}

// Appends the low `bytes` bytes of `value` (at most 4), least significant first.
void PutLe(std::string& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes && i < 4; i++) out += static_cast<char>((value >> (8 * i)) & 0xff);
}

// The BMP form of an icon image: the header with the doubled height of the
// colour and mask layers, the colour rows bottom-up as BGRA, then the
// one-bit mask (set where the picture is fully transparent) in rows padded
// to 32 bits.
std::string IconBitmap(const Picture& picture) {
    const int w = picture.width, h = picture.height;
    const int maskRow = (w + 31) / 32 * 4;
    std::string out;
    PutLe(out, 40, 4);
    PutLe(out, static_cast<uint32_t>(w), 4);
    PutLe(out, static_cast<uint32_t>(2 * h), 4);
    PutLe(out, 1, 2);  // planes
    PutLe(out, 32, 2); // bits per pixel
    PutLe(out, 0, 4);  // no compression
    PutLe(out, static_cast<uint32_t>(w * h * 4 + maskRow * h), 4);
    out.append(16, '\0'); // resolution, palette
    for (int y = h - 1; y >= 0; y--) {
        for (int x = 0; x < w; x++) {
            const uint32_t p = GetPixel(picture, x, y);
            out += static_cast<char>((p >> 16) & 0xff);
            out += static_cast<char>((p >> 8) & 0xff);
            out += static_cast<char>(p & 0xff);
            out += static_cast<char>(p >> 24);
        }
    }
    for (int y = h - 1; y >= 0; y--) {
        std::string row(static_cast<size_t>(maskRow), '\0');
        for (int x = 0; x < w; x++)
            if ((GetPixel(picture, x, y) >> 24) == 0)
                row[x / 8] |= static_cast<char>(0x80 >> (x % 8));
        out += row;
    }
    return out;
}

} // namespace

// Returns the icon at `size` x `size` pixels: the orb of the window icon, its
// radius 14.5 of 32, smoothed by coverage; the rim at least a pixel and a
// half wide, so small sizes keep a solid outline.
Picture MakeIcon(int size) {
    Picture icon = NewPicture(size, size, 0);
    const double radius = size * 14.5 / 32, centre = size / 2.0;
    const double rimFrom = 1.0 - std::fmax(0.1, 1.5 / radius);
    for (int y = 0; y < size; y++) {
        for (int x = 0; x < size; x++) {
            double sum[3] = {0, 0, 0};
            int inside = 0;
            for (int sy = 0; sy < Samples; sy++) {
                for (int sx = 0; sx < Samples; sx++) {
                    const double dx = (x + (sx + 0.5) / Samples - centre) / radius;
                    const double dy = (y + (sy + 0.5) / Samples - centre) / radius;
                    if (dx * dx + dy * dy > 1.0) continue;
                    double rgb[3];
                    OrbColour(dx, dy, rimFrom, rgb);
                    for (int c = 0; c < 3; c++) sum[c] += rgb[c];
                    inside++;
                }
            }
            if (inside == 0) continue;
            const uint32_t r = RoundChannel(sum[0] / inside), g = RoundChannel(sum[1] / inside),
                           b = RoundChannel(sum[2] / inside);
            const uint32_t a = RoundChannel(255.0 * inside / (Samples * Samples));
            SetPixel(icon, x, y, a << 24 | b << 16 | g << 8 | r);
        }
    }
    return icon;
}

// Returns a Windows icon file holding the pictures in their order: the
// 256-pixel one as PNG, as Windows stores it, the smaller ones as bitmaps.
std::string EncodeIco(const std::vector<Picture>& pictures) {
    std::vector<std::string> images;
    for (const Picture& picture : pictures)
        images.push_back(picture.width >= 256 ? EncodePng(picture) : IconBitmap(picture));
    std::string out;
    PutLe(out, 0, 2);
    PutLe(out, 1, 2); // an icon, not a cursor
    PutLe(out, static_cast<uint32_t>(images.size()), 2);
    uint32_t offset = static_cast<uint32_t>(6 + 16 * images.size());
    for (size_t i = 0; i < images.size(); i++) {
        // A size of 256 is written as 0.
        PutLe(out, static_cast<uint32_t>(pictures[i].width) & 0xff, 1);
        PutLe(out, static_cast<uint32_t>(pictures[i].height) & 0xff, 1);
        PutLe(out, 0, 2); // no palette
        PutLe(out, 1, 2);
        PutLe(out, 32, 2);
        PutLe(out, static_cast<uint32_t>(images[i].size()), 4);
        PutLe(out, offset, 4);
        offset += static_cast<uint32_t>(images[i].size());
    }
    for (const std::string& image : images) out += image;
    return out;
}
