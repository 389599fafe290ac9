// What the sound tests share: WAV and Ogg Vorbis signals whose mix can be
// predicted, and a sound service started afresh for every test.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "SoundTestFiles.h"
#include "TestSupport.h"
#include "platform/PlatformSound.h"

namespace sound_test {

constexpr double Pi = 3.14159265358979323846;

// Stereo 16-bit WAV at 44100 Hz whose every sample is non-zero and distinct:
// frame i holds (i + 1) * 100 on the left and -(i + 1) * 50 on the right.
inline std::string RampWav(int frames, std::vector<float>* expect) {
    std::vector<int16_t> samples;
    for (int i = 0; i < frames; ++i) {
        samples.push_back(static_cast<int16_t>((i + 1) * 100));
        samples.push_back(static_cast<int16_t>(-(i + 1) * 50));
    }
    if (expect)
        for (int16_t v : samples) expect->push_back(static_cast<float>(v) / 32768.0f);
    return MakeWav({1, 2, 44100, 16}, Pcm16(samples));
}

// One second of a 441 Hz sine at amplitude 0.5 (a whole number of periods,
// so looping it is seamless), stereo at 44100 Hz.
inline const std::string& SineOgg() {
    static const std::string ogg = MakeOgg(2, 44100, 44100, 0.4f, [](int64_t i, int) {
        return static_cast<float>(0.5 * std::sin(2 * Pi * 441.0 * static_cast<double>(i) / 44100));
    });
    return ogg;
}

// `seconds` of stereo noise: many pages, hardly compressible.
inline std::string NoiseOgg(int seconds) {
    uint32_t state = 12345;
    return MakeOgg(2, 44100, int64_t{44100} * seconds, 0.6f, [&state](int64_t, int) {
        state = state * 1664525u + 1013904223u;
        return static_cast<float>(state >> 8) / 16777216.0f - 0.5f;
    });
}

// Root mean square of the left channel over frames [from, to).
inline double RmsLeft(const std::vector<float>& mix, int from, int to) {
    double sum = 0;
    for (int i = from; i < to; ++i) sum += double{mix[i * 2]} * mix[i * 2];
    return std::sqrt(sum / (to - from));
}

// Every test starts without an audio device, Ogg registered, and ends the
// sound service so the next starts clean.
class Sound : public ::testing::Test {
  protected:
    void SetUp() override { Start("vrem-no-such-driver"); }
    void TearDown() override { PlatSoundEnd(); }

    // Restarts the sound service on the SDL audio driver `driver`.
    void Start(const char* driver) {
        PlatSoundEnd();
        SetEnv("SDL_AUDIODRIVER", driver);
        PlatSoundInit();
        PlatSoundRegisterOgg();
    }

    // The next `frames` frames of the mix.
    static std::vector<float> Mix(int frames) {
        std::vector<float> out(static_cast<size_t>(frames) * 2, 99.0f);
        PlatSoundMix(out.data(), frames);
        return out;
    }

    // Mixes in pieces until `sound` stops (at most `limit` frames); returns
    // everything mixed.
    static std::vector<float> MixUntilStopped(int sound, int limit) {
        std::vector<float> all;
        while (PlatSoundPlaying(sound) && static_cast<int>(all.size() / 2) < limit) {
            std::vector<float> piece = Mix(1000);
            all.insert(all.end(), piece.begin(), piece.end());
        }
        return all;
    }

    static bool LoadBytes(int sound, const std::string& bytes, int flags) {
        return PlatSoundLoadMemory(sound, bytes.data(), static_cast<int64_t>(bytes.size()), flags);
    }
};

} // namespace sound_test
