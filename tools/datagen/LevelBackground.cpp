// The level's background: sky bands, far ridges and the shaded ground behind
// the terrain, by day and at dusk.
#include "LevelShapes.h"

#include <algorithm>
#include <cmath>

using namespace levelgen;

namespace {

// Returns the height of a ridge line at world column x: a sum of sines whose
// phases come from the seed.
double Ridge(double x, double base, double amplitude, uint32_t seed) {
    double h = 0;
    double freq = 0.004, amp = amplitude;
    for (int octave = 0; octave < 4; ++octave) {
        double phase = Hash01(octave, 0, seed) * 6.2831853;
        h += amp * std::sin(x * freq + phase);
        freq *= 2.1;
        amp *= 0.45;
    }
    return base + h;
}

} // namespace

// Returns the picture behind the terrain; `dusk` picks the evening variant.
Picture MakeLevelBackground(bool dusk) {
    std::vector<uint8_t> solid = BuildSolid();
    Picture picture = NewPicture(LevelWidth, LevelHeight, 0);
    // Sky bands from the top of the picture to the horizon.
    const std::vector<uint32_t> duskSky = {Pal::Ink,   Pal::Violet, Pal::Indigo, Pal::Maroon,
                                           Pal::Brick, Pal::Orange, Pal::Gold};
    const std::vector<uint32_t> daySky = {Pal::Blue, Pal::Sky, Pal::PaleSky, Pal::Cream};
    const std::vector<uint32_t>& sky = dusk ? duskSky : daySky;
    const int skyTop = -360, horizon = 70;
    for (int iy = 0; iy < LevelHeight; ++iy) {
        int wy = iy - CentreY;
        float t = std::clamp(static_cast<float>(wy - skyTop) / (horizon - skyTop), 0.0f, 1.0f);
        float band = t * static_cast<float>(sky.size() - 1);
        int b = std::min(static_cast<int>(band), static_cast<int>(sky.size()) - 2);
        float f = band - static_cast<float>(b);
        for (int ix = 0; ix < LevelWidth; ++ix) {
            uint32_t c = Dither(sky[b], sky[b + 1], f, ix, iy);
            picture.pixels[static_cast<size_t>(iy) * LevelWidth + ix] = Rgb(c);
        }
    }
    // Stars in the evening, drifting clouds in the day.
    for (int iy = 0; iy < LevelHeight; ++iy) {
        int wy = iy - CentreY;
        for (int ix = 0; ix < LevelWidth; ++ix) {
            int wx = ix - CentreX;
            if (dusk) {
                float chance = std::clamp((-60.0f - wy) / 300.0f, 0.0f, 1.0f) * 0.006f;
                if (Hash01(ix, iy, 41) < chance) {
                    uint32_t star = Hash01(ix, iy, 42) < 0.3f ? Pal::Cream : Pal::PaleSky;
                    SetPixel(picture, ix, iy, Rgb(star));
                    if (Hash01(ix, iy, 43) < 0.15f) {
                        // a few bright ones with a small cross
                        SetPixel(picture, ix - 1, iy, Rgb(Pal::Sky));
                        SetPixel(picture, ix + 1, iy, Rgb(Pal::Sky));
                        SetPixel(picture, ix, iy - 1, Rgb(Pal::Sky));
                        SetPixel(picture, ix, iy + 1, Rgb(Pal::Sky));
                    }
                }
            } else {
                // Clouds: flat-bottomed puffs along a few lanes.
                for (int lane = 0; lane < 3; ++lane) {
                    double cy = -250 + lane * 90;
                    double puff = Ridge(wx + lane * 400.0, 0, 14, 50 + lane);
                    double bottom = cy + 6;
                    double topEdge = cy - 8 - puff;
                    double gate = std::sin(wx * 0.011 + lane * 2.0);
                    if (gate > 0.2 && wy <= bottom && wy >= topEdge + (1 - gate) * 30) {
                        uint32_t c = (wy > bottom - 3) ? Pal::PaleSky : Pal::Cream;
                        SetPixel(picture, ix, iy, Rgb(c));
                    }
                }
            }
        }
    }
    // The sun (low and large at dusk, high and small in the day).
    {
        double sx = dusk ? -220 : 380, sy = dusk ? 30 : -260, r = dusk ? 46 : 22;
        for (int iy = 0; iy < LevelHeight; ++iy) {
            for (int ix = 0; ix < LevelWidth; ++ix) {
                double dx = ix - CentreX - sx, dy = iy - CentreY - sy;
                double d = std::sqrt(dx * dx + dy * dy);
                if (d < r) {
                    uint32_t c =
                        dusk ? Dither(Pal::Cream, Pal::Gold, static_cast<float>(d / r), ix, iy)
                             : Pal::Cream;
                    // evening sun striped by thin haze lines
                    if (dusk && dy > 4 && (static_cast<int>(dy) % 7) < 2) continue;
                    SetPixel(picture, ix, iy, Rgb(c));
                } else if (!dusk && d < r + 3) {
                    SetPixel(picture, ix, iy, Rgb(Dither(Pal::PaleSky, Pal::Cream, 0.5f, ix, iy)));
                }
            }
        }
    }
    // Ridges, far to near: each fills from its line down to the bottom.
    struct Layer {
        double base, amplitude;
        uint32_t seed, color, rim, mist;
    };
    const Layer duskLayers[] = {{-20, 70, 61, Pal::Maroon, Pal::Brick, Pal::Brick},
                                {40, 45, 62, Pal::Violet, Pal::Maroon, Pal::Maroon},
                                {95, 28, 63, Pal::Ink, Pal::Violet, Pal::Violet}};
    const Layer dayLayers[] = {{-30, 80, 61, Pal::LightStone, Pal::PaleSky, Pal::PaleSky},
                               {40, 45, 62, Pal::Stone, Pal::LightStone, Pal::LightStone},
                               {95, 28, 63, Pal::Indigo, Pal::Stone, Pal::Blue}};
    for (int l = 0; l < 3; ++l) {
        const Layer& layer = dusk ? duskLayers[l] : dayLayers[l];
        for (int ix = 0; ix < LevelWidth; ++ix) {
            int wx = ix - CentreX;
            int line = static_cast<int>(Ridge(wx, layer.base, layer.amplitude, layer.seed));
            for (int iy = std::max(0, line + CentreY); iy < LevelHeight; ++iy) {
                int wy = iy - CentreY;
                // mist gathers in the low ground of every range
                float mist = std::clamp((wy - line - 20) / 240.0f, 0.0f, 0.25f);
                uint32_t c =
                    (wy - line < 2) ? layer.rim : Dither(layer.color, layer.mist, mist, ix, iy);
                // far peaks carry snow in the day
                if (!dusk && l == 0 && wy < -60 && wy - line < 10) c = Pal::Cream;
                SetPixel(picture, ix, iy, Rgb(c));
            }
        }
    }
    // Grass tufts and flowers along the terrain's top faces: painted here, in
    // the picture behind, so they decorate without colliding.
    for (int iy = 1; iy < LevelHeight; ++iy) {
        for (int ix = 0; ix < LevelWidth; ++ix) {
            if (!Solid(solid, ix, iy) || Solid(solid, ix, iy - 1)) continue;
            float h = Hash01(ix, iy, 71);
            if (h < 0.35f) {
                int len = 1 + static_cast<int>(Hash01(ix, iy, 72) * 3.0f);
                for (int k = 1; k <= len; ++k)
                    if (!Solid(solid, ix, iy - k))
                        SetPixel(picture, ix, iy - k, Rgb(k == len ? Pal::Grass : Pal::DeepGrass));
            } else if (h < 0.37f) {
                uint32_t petal = Hash01(ix, iy, 73) < 0.5f ? Pal::Cream : Pal::Gold;
                if (!Solid(solid, ix, iy - 1) && !Solid(solid, ix, iy - 2) &&
                    !Solid(solid, ix, iy - 3)) {
                    SetPixel(picture, ix, iy - 1, Rgb(Pal::DeepGrass));
                    SetPixel(picture, ix, iy - 2, Rgb(Pal::DeepGrass));
                    SetPixel(picture, ix, iy - 3, Rgb(petal));
                    SetPixel(picture, ix - 1, iy - 3, Rgb(Pal::Orange));
                    SetPixel(picture, ix + 1, iy - 3, Rgb(Pal::Orange));
                }
            }
        }
    }
    return picture;
}
