// Sound loading and mixing: volume, playing once and looped, several sounds
// at once, WAV formats converted to the mix, damaged WAVs, files and memory
// alike, and the content rather than the name deciding the format. Ogg
// Vorbis streaming and the audio devices are in test_sound_stream.cpp.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <SDL.h>

#include "SoundTestSupport.h"
#include "TestSupport.h"
#include "platform/PlatformSound.h"

using namespace sound_test;

namespace {

// With no device open, loads still succeed and Play only marks a sound as playing. Number 7 was
// never loaded, so playing it neither creates nor starts anything.
TEST_F(Sound, WithoutDeviceLoadsWorkAndPlayingIsSilentAndQuick) {
    EXPECT_FALSE(PlatSoundDeviceOpen());
    ASSERT_TRUE(LoadBytes(1, RampWav(100, nullptr), 0));
    ASSERT_TRUE(LoadBytes(2, SineOgg(), PlatSoundStreamed));
    PlatSoundPlay(1, 100, true);
    PlatSoundPlay(2, 20, true);
    PlatSoundStop(1);
    PlatSoundPlay(7, 50, false); // an empty number does nothing
    // Nothing mixes without a device, so the looped sound stays marked as playing while the
    // stopped one does not.
    EXPECT_TRUE(PlatSoundPlaying(2));
    EXPECT_FALSE(PlatSoundPlaying(1));
    EXPECT_FALSE(PlatSoundExists(7));
}

TEST_F(Sound, VolumeScalesAmplitudeAndIsClampedTo0To100) {
    std::vector<float> source;
    ASSERT_TRUE(LoadBytes(1, RampWav(100, &source), 0));
    ASSERT_EQ(PlatSoundFrames(1), 100);
    struct Case {
        int volume;
        float gain;
    } cases[] = {{100, 1.0f}, {50, 0.5f}, {20, 0.2f}, {0, 0.0f}, {250, 1.0f}, {-7, 0.0f}};
    // The gain is the volume over 100, with the volume clamped to 0..100: 250 plays at full level
    // and −7 is silent.
    for (const Case& c : cases) {
        // Each Play starts the sound again from its first frame, so every case compares against
        // the source from the start.
        PlatSoundPlay(1, c.volume, false);
        std::vector<float> out = Mix(100);
        for (size_t i = 0; i < out.size(); ++i)
            ASSERT_NEAR(out[i], source[i] * c.gain, 1e-6) << "volume " << c.volume << " at " << i;
    }
}

TEST_F(Sound, StreamedVolumeScalesAmplitude) {
    ASSERT_TRUE(LoadBytes(1, SineOgg(), PlatSoundStreamed));
    PlatSoundPlay(1, 100, false);
    std::vector<float> full = Mix(5000);
    // Replaying restarts the stream, so the half-volume pass lines up sample for sample with the
    // full one.
    PlatSoundPlay(1, 50, false);
    std::vector<float> half = Mix(5000);
    // Makes sure the full pass is loud, so the halving is not a trivial match of two silences.
    ASSERT_GT(RmsLeft(full, 0, 5000), 0.3);
    for (size_t i = 0; i < full.size(); ++i) ASSERT_NEAR(half[i], full[i] * 0.5f, 1e-6) << i;
}

TEST_F(Sound, OnceStopsAtTheEndAndLoopWrapsWithoutGap) {
    std::vector<float> source;
    ASSERT_TRUE(LoadBytes(1, RampWav(100, &source), 0));
    PlatSoundPlay(1, 100, false);
    // 250 frames are mixed for a 100-frame sound, so everything past its end must be 0, not
    // repeats.
    std::vector<float> once = Mix(250);
    EXPECT_FALSE(PlatSoundPlaying(1));
    for (size_t i = 0; i < once.size(); ++i)
        ASSERT_FLOAT_EQ(once[i], i < source.size() ? source[i] : 0.0f) << i;

    PlatSoundPlay(1, 100, true);
    // Looped, each output sample repeats the source modulo its length, so the end runs straight
    // into the start.
    std::vector<float> looped = Mix(350);
    EXPECT_TRUE(PlatSoundPlaying(1));
    for (size_t i = 0; i < looped.size(); ++i)
        ASSERT_FLOAT_EQ(looped[i], source[i % source.size()]) << i;
}

TEST_F(Sound, PlayAgainRestartsAndStopSilences) {
    struct Case {
        const char* name;
        std::string bytes;
        int flags;
    } cases[] = {{"wav", RampWav(3000, nullptr), 0},
                 {"ogg whole", SineOgg(), 0},
                 {"ogg streamed", SineOgg(), PlatSoundStreamed}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(LoadBytes(1, c.bytes, c.flags));
        PlatSoundPlay(1, 100, false);
        std::vector<float> first = Mix(1000);
        // Moves the play position away from the start, so equal output after the second Play shows
        // a restart rather than a continuation.
        Mix(777);
        PlatSoundPlay(1, 100, false);
        EXPECT_EQ(Mix(1000), first);
        PlatSoundStop(1);
        EXPECT_FALSE(PlatSoundPlaying(1));
        // 500 frames give 1000 samples, two per frame, all zero after Stop.
        EXPECT_EQ(Mix(500), std::vector<float>(1000, 0.0f));
    }
}

TEST_F(Sound, SeveralSoundsAddUpAndClip) {
    // Two constant sounds: 0.5 and 0.75 of full scale on both channels.
    std::vector<int16_t> half(400, 16384), threeQuarters(400, 24576);
    ASSERT_TRUE(LoadBytes(1, MakeWav({1, 2, 44100, 16}, Pcm16(half)), 0));
    ASSERT_TRUE(LoadBytes(2, MakeWav({1, 2, 44100, 16}, Pcm16(threeQuarters)), 0));
    PlatSoundPlay(1, 100, false);
    PlatSoundPlay(2, 40, false);
    // 16384 and 24576 are 0.5 and 0.75 of 32768. At volume 40 the second adds 0.3, giving 0.8.
    for (float v : Mix(100)) ASSERT_FLOAT_EQ(v, 0.5f + 0.3f);
    PlatSoundPlay(2, 100, false);
    // Both at full volume sum to 1.25, which the mix clips to 1.0.
    for (float v : Mix(100)) ASSERT_FLOAT_EQ(v, 1.0f);
}

TEST_F(Sound, WavFormatsConvertToTheMixFormat) {
    // Constant signals, so a resampled sound keeps its level away from its ends.
    struct Case {
        const char* name;
        WavFormat format;
        std::string frame; // one frame's bytes, repeated
        float left, right;
    } cases[] = {
        {"u8 mono", {1, 1, 44100, 8}, "\xC0", 0.5f, 0.5f},
        {"s16 mono 22050", {1, 1, 22050, 16}, std::string("\x00\x20", 2), 0.25f, 0.25f},
        {"s32 stereo 48000",
         {1, 2, 48000, 32},
         std::string("\x00\x00\x00\x40\x00\x00\x00\xE0", 8),
         0.5f,
         -0.25f},
        {"float stereo 11025",
         {3, 2, 11025, 32},
         std::string("\x00\x00\x80\x3E\x00\x00\x00\xBF", 8),
         0.25f,
         -0.5f},
    };
    const int sourceFrames = 4000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string data;
        for (int i = 0; i < sourceFrames; ++i) data += c.frame;
        ASSERT_TRUE(LoadBytes(1, MakeWav(c.format, data), 0));
        // The frame count scales by 44100 over the source rate: 4000 frames become 8000 at 22050
        // Hz, 16000 at 11025 Hz and 3675 at 48000 Hz.
        const double want = static_cast<double>(sourceFrames) * 44100 / c.format.rate;
        EXPECT_NEAR(static_cast<double>(PlatSoundFrames(1)), want, 64);
        PlatSoundPlay(1, 100, false);
        std::vector<float> out = Mix(static_cast<int>(want));
        // Only frames at least 600 from either end are checked, with left and right samples
        // interleaved.
        for (int i = 600; i < static_cast<int>(want) - 600; ++i) {
            ASSERT_NEAR(out[i * 2], c.left, 2e-3) << i;
            ASSERT_NEAR(out[i * 2 + 1], c.right, 2e-3) << i;
        }
    }
}

TEST_F(Sound, FileAndMemoryLoadTheSame) {
    TempDir dir;
    std::vector<float> source;
    std::string wav = RampWav(300, &source);
    WriteFile(dir.path + "/a.wav", wav);
    WriteFile(dir.path + "/a.ogg", SineOgg());
    // The same Ogg bytes are loaded from memory as 2 and from a file as 3, both without the
    // streamed flag, so both are held whole.
    ASSERT_TRUE(PlatSoundLoadFile(1, dir.path + "/a.wav", 0));
    ASSERT_TRUE(LoadBytes(2, SineOgg(), 0));
    ASSERT_TRUE(PlatSoundLoadFile(3, dir.path + "/a.ogg", 0));
    EXPECT_FALSE(PlatSoundIsStreamed(3));
    EXPECT_EQ(PlatSoundFrames(3), PlatSoundFrames(2));
    PlatSoundPlay(1, 100, false);
    // The WAV read from disk mixes to exactly the ramp it was made from.
    EXPECT_EQ(Mix(300), source);
    PlatSoundPlay(2, 100, false);
    std::vector<float> fromMemory = Mix(3000);
    // Stopping 2 keeps it out of the mix that is compared for 3.
    PlatSoundStop(2);
    PlatSoundPlay(3, 100, false);
    EXPECT_EQ(Mix(3000), fromMemory);

    EXPECT_FALSE(PlatSoundLoadFile(4, dir.path + "/missing.wav", 0));
    EXPECT_FALSE(PlatSoundLoadFile(4, dir.path, 0)); // a folder
    EXPECT_FALSE(PlatSoundExists(4));
}

TEST_F(Sound, ContentDecidesAndOggNeedsItsDecoder) {
    // Neither plain text nor a bare RIFF tag is a sound, and a null pointer or a zero length fails
    // as well.
    EXPECT_FALSE(LoadBytes(1, "just some text, no sound at all", 0));
    EXPECT_FALSE(LoadBytes(1, "RIFF", 0));
    EXPECT_FALSE(PlatSoundLoadMemory(1, nullptr, 100, 0));
    EXPECT_FALSE(PlatSoundLoadMemory(1, "RIFF", 0, 0));
    EXPECT_FALSE(LoadBytes(0, RampWav(10, nullptr), 0)); // numbers start at 1

    PlatSoundEnd(); // forgets the decoder
    PlatSoundInit();
    EXPECT_TRUE(LoadBytes(1, RampWav(10, nullptr), 0));
    // With the decoder forgotten, WAV still loads, but Ogg fails both whole and streamed until
    // PlatSoundRegisterOgg is called.
    EXPECT_FALSE(LoadBytes(2, SineOgg(), 0));
    EXPECT_FALSE(LoadBytes(2, SineOgg(), PlatSoundStreamed));
    PlatSoundRegisterOgg();
    PlatSoundRegisterOgg(); // twice is once
    EXPECT_TRUE(LoadBytes(2, SineOgg(), 0));

    // WAV is told by its header, whatever the flags say; it is loaded whole.
    EXPECT_TRUE(LoadBytes(3, RampWav(10, nullptr), PlatSoundStreamed));
    // Held whole, the sound has a known frame count, whereas a streamed one reports -1.
    EXPECT_FALSE(PlatSoundIsStreamed(3));
    EXPECT_EQ(PlatSoundFrames(3), 10);

    // A failed load empties its number.
    EXPECT_FALSE(LoadBytes(1, "garbage", 0));
    EXPECT_FALSE(PlatSoundExists(1));
}

// Largest block SDL has been asked for since the counting began.
size_t LargestSdlBlock = 0;
// The functions that were in use before the counters were installed. Each counter records the
// requested size, then forwards to them.
SDL_malloc_func RealMalloc;
SDL_calloc_func RealCalloc;
SDL_realloc_func RealRealloc;
SDL_free_func RealFree;
void* CountingMalloc(size_t n) {
    LargestSdlBlock = std::max(LargestSdlBlock, n);
    return RealMalloc(n);
}
void* CountingCalloc(size_t count, size_t n) {
    LargestSdlBlock = std::max(LargestSdlBlock, count * n);
    return RealCalloc(count, n);
}
void* CountingRealloc(void* p, size_t n) {
    LargestSdlBlock = std::max(LargestSdlBlock, n);
    return RealRealloc(p, n);
}

TEST_F(Sound, DamagedWavFailsOrKeepsOnlyWholeFrames) {
    // The counters replace SDL's allocator only for this test and are removed at its end.
    SDL_GetMemoryFunctions(&RealMalloc, &RealCalloc, &RealRealloc, &RealFree);
    SDL_SetMemoryFunctions(CountingMalloc, CountingCalloc, CountingRealloc, RealFree);

    // Two channels of 16 bits take 4 bytes a frame, so 400 bytes are 100 frames.
    const std::string good = MakeWav({1, 2, 44100, 16}, std::string(400, '\x10')); // 100 frames
    // Returns `good` with the 16-bit or 32-bit field at `at` set to `v`.
    auto patched = [&](size_t at, uint32_t v, int width) {
        std::string s = good;
        // Writes the low width bytes of v, least significant first, over the field.
        for (int i = 0; i < width; ++i) s[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
        return s;
    };
    struct Case {
        const char* name;
        std::string bytes;
        int64_t frames; // -1: the load fails
    } cases[] = {
        {"cut in the RIFF header", good.substr(0, 11), -1},
        {"cut in the format chunk", good.substr(0, 30), -1},
        {"cut before the samples", good.substr(0, 44), -1},
        {"cut inside the samples", good.substr(0, 44 + 201), 50},
        {"no WAVE id", patched(8, 0x45564157u ^ 0x20u, 4), -1},
        {"format chunk too short", patched(16, 2, 4), -1},
        {"unknown format tag", patched(20, 0x1234, 2), -1},
        {"zero channels", patched(22, 0, 2), -1},
        {"zero rate", patched(24, 0, 4), -1},
        {"zero bits", patched(34, 0, 2), -1},
        {"block align 0", patched(32, 0, 2), -1},
        {"data size far beyond the file", patched(40, 0xFFFFFFF0u, 4), 100},
        {"format size far beyond the file", patched(16, 0xFFFFFFF0u, 4), -1},
        {"RIFF size far beyond the file", patched(4, 0xFFFFFFF0u, 4), 100},
    };
    // Cutting 201 bytes into the samples keeps 50 whole frames and drops the odd byte. Data and
    // RIFF sizes declared past the file's end are cut back to the 100 frames really there, while
    // an oversized format chunk fails the load.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Reset for each case, so each load's largest request is measured on its own.
        LargestSdlBlock = 0;
        bool loaded = LoadBytes(1, c.bytes, 0);
        EXPECT_EQ(loaded, c.frames >= 0);
        EXPECT_EQ(PlatSoundFrames(1), c.frames);
        // A failed load empties number 1 even after an earlier case loaded it, and the number then
        // reports -1 frames.
        EXPECT_EQ(PlatSoundExists(1), loaded);
        // A declared size is never taken as an allocation size.
        EXPECT_LT(LargestSdlBlock, size_t{1} << 20);
    }
    // Restores the saved functions, so SDL allocates through its own functions again before other
    // tests run.
    SDL_SetMemoryFunctions(RealMalloc, RealCalloc, RealRealloc, RealFree);
}

} // namespace
