// Ogg Vorbis decoded whole and streamed (the same signal, seamless loops,
// rate and channel conversion, sources read as they play, damaged and empty
// streams), and the audio devices that play the mix on their own thread.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "SoundTestSupport.h"
#include "TestSupport.h"
#include "platform/PlatformSound.h"

using namespace sound_test;

namespace {

TEST_F(Sound, WholeAndStreamedOggPlayTheSameSignal) {
    ASSERT_TRUE(LoadBytes(1, SineOgg(), 0));
    ASSERT_TRUE(LoadBytes(2, SineOgg(), PlatSoundStreamed));
    EXPECT_FALSE(PlatSoundIsStreamed(1));
    EXPECT_TRUE(PlatSoundIsStreamed(2));
    EXPECT_EQ(PlatSoundFrames(1), 44100);
    EXPECT_EQ(PlatSoundFrames(2), -1);

    PlatSoundPlay(1, 100, false);
    std::vector<float> whole = MixUntilStopped(1, 100000);
    PlatSoundPlay(2, 100, false);
    std::vector<float> streamed = MixUntilStopped(2, 100000);
    EXPECT_EQ(streamed, whole);
    // The decoded sine: amplitude 0.5, so RMS about 0.354; then silence.
    EXPECT_NEAR(RmsLeft(whole, 1000, 43000), 0.5 / std::sqrt(2.0), 0.02);
    EXPECT_EQ(RmsLeft(whole, 44100, 45000), 0.0);
}

TEST_F(Sound, StreamedOggLoopsWithoutAGap) {
    ASSERT_TRUE(LoadBytes(1, SineOgg(), PlatSoundStreamed));
    PlatSoundPlay(1, 100, true);
    std::vector<float> out = Mix(44100 * 3 + 500);
    EXPECT_TRUE(PlatSoundPlaying(1));
    // A gap at a loop point would show as a quiet stretch; the sine never
    // stays below 0.1 for more than a few frames.
    for (int i = 0; i + 32 < 44100 * 3 + 500; i += 16) {
        float peak = 0;
        for (int j = i; j < i + 32; ++j) peak = std::max(peak, std::fabs(out[j * 2]));
        ASSERT_GT(peak, 0.1f) << "quiet at frame " << i;
    }
    // Each pass repeats the first.
    for (int i = 0; i < 44100 * 2; ++i) ASSERT_EQ(out[(i + 44100) * 2], out[i * 2]) << i;
}

TEST_F(Sound, StreamedOggConvertsRateAndChannels) {
    // Mono at 22050 Hz: twice as many frames at the mix rate, the same on both sides.
    std::string ogg = MakeOgg(1, 22050, 11025, 0.4f, [](int64_t i, int) {
        return static_cast<float>(0.5 * std::sin(2 * Pi * 441.0 * static_cast<double>(i) / 22050));
    });
    ASSERT_TRUE(LoadBytes(1, ogg, PlatSoundStreamed));
    PlatSoundPlay(1, 100, false);
    std::vector<float> out = MixUntilStopped(1, 100000);
    int last = 0;
    for (int i = 0; i < static_cast<int>(out.size() / 2); ++i) {
        ASSERT_FLOAT_EQ(out[i * 2], out[i * 2 + 1]) << i;
        if (out[i * 2] != 0.0f) last = i;
    }
    EXPECT_NEAR(last, 22050, 64);
    EXPECT_NEAR(RmsLeft(out, 1000, 21000), 0.5 / std::sqrt(2.0), 0.02);
}

TEST_F(Sound, StreamReadsItsSourceAsItPlays) {
    // Ten seconds: a file far bigger than what opening it reads.
    const std::string ogg = NoiseOgg(10);
    const int64_t size = static_cast<int64_t>(ogg.size());
    ASSERT_TRUE(LoadBytes(1, ogg, PlatSoundStreamed));
    const int64_t atLoad = PlatSoundSourceBytesRead(1);
    EXPECT_GT(atLoad, 0);
    EXPECT_LT(atLoad, size / 3) << "loading read most of the file";
    PlatSoundPlay(1, 100, false);
    // Ten seconds in one-second steps: each step reads only about its share.
    int64_t before = atLoad;
    for (int second = 0; second < 10; ++second) {
        Mix(44100);
        int64_t now = PlatSoundSourceBytesRead(1);
        EXPECT_GT(now, before) << "second " << second;
        EXPECT_LT(now - before, size / 5) << "second " << second;
        before = now;
    }
    EXPECT_GT(before - atLoad, size / 2);
}

TEST_F(Sound, StreamedFileStaysOpenWhilePlaying) {
    TempDir dir;
    const std::string path = dir.path + "/music.ogg";
    WriteFile(path, SineOgg());
    ASSERT_TRUE(PlatSoundLoadFile(1, path, PlatSoundStreamed));
    ASSERT_TRUE(PlatSoundIsStreamed(1));
    std::filesystem::remove(path); // the open file lives on
    PlatSoundPlay(1, 100, false);
    std::vector<float> out = MixUntilStopped(1, 100000);
    EXPECT_NEAR(RmsLeft(out, 1000, 43000), 0.5 / std::sqrt(2.0), 0.02);
}

TEST_F(Sound, DamagedOggFailsOrPlaysWithoutHangOrGarbage) {
    const std::string good = NoiseOgg(2);
    // The first page holds the identification header, the second starts the
    // comment and codebook headers; audio comes after.
    size_t second = good.find("OggS", 4);
    size_t audio = good.find("OggS", second + 4);
    ASSERT_NE(audio, std::string::npos);
    auto flipped = [&](size_t from, size_t to) {
        std::string s = good;
        for (size_t i = from; i < to && i < s.size(); i += 7) s[i] = static_cast<char>(~s[i]);
        return s;
    };
    std::string noAudio = good.substr(0, audio);
    for (size_t i = audio; i < good.size(); ++i) noAudio.push_back(static_cast<char>(i * 37));
    struct Case {
        const char* name;
        std::string bytes;
        bool loadsWhole, loadsStreamed;
    } cases[] = {
        {"capture pattern only", "OggS" + std::string(60, '\x01'), false, false},
        {"cut in the first page", good.substr(0, 20), false, false},
        {"cut in the codebooks", good.substr(0, second + 100), false, false},
        {"first page damaged", flipped(10, 50), false, false},
        {"cut in half", good.substr(0, good.size() / 2), true, true},
        {"damage in the middle", flipped(good.size() / 3, good.size() / 2), true, true},
        {"garbage instead of audio", noAudio, false, true},
        {"headers only", good.substr(0, audio), false, true},
    };
    for (const Case& c : cases) {
        for (int flags : {0, PlatSoundStreamed}) {
            SCOPED_TRACE(std::string(c.name) + (flags ? " streamed" : " whole"));
            bool loaded = LoadBytes(1, c.bytes, flags);
            EXPECT_EQ(loaded, flags ? c.loadsStreamed : c.loadsWhole);
            if (!loaded) continue;
            PlatSoundPlay(1, 100, true);
            std::vector<float> out = Mix(44100 * 3);
            for (float v : out) ASSERT_TRUE(std::isfinite(v) && v >= -1.0f && v <= 1.0f);
        }
    }
}

TEST_F(Sound, EmptyOggEndsInsteadOfLoopingOnTheSpot) {
    std::string empty = MakeOgg(2, 44100, 0, 0.4f, [](int64_t, int) { return 0.0f; });
    EXPECT_FALSE(LoadBytes(1, empty, 0)); // nothing to hold
    ASSERT_TRUE(LoadBytes(1, empty, PlatSoundStreamed));
    PlatSoundPlay(1, 100, true);
    EXPECT_EQ(Mix(4096), std::vector<float>(8192, 0.0f));
    EXPECT_FALSE(PlatSoundPlaying(1));
}

TEST_F(Sound, DummyDeviceStreamsOnItsOwnThread) {
    Start("dummy");
    ASSERT_TRUE(PlatSoundDeviceOpen());
    ASSERT_TRUE(LoadBytes(1, SineOgg(), PlatSoundStreamed));
    ASSERT_TRUE(LoadBytes(2, RampWav(100, nullptr), 0));
    const int64_t atLoad = PlatSoundSourceBytesRead(1);
    PlatSoundPlay(1, 20, true);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (PlatSoundSourceBytesRead(1) == atLoad && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_GT(PlatSoundSourceBytesRead(1), atLoad) << "the device never pulled the stream";
    // The game thread may play, stop and reload while the device pulls.
    for (int i = 0; i < 200; ++i) {
        PlatSoundPlay(2, 100, i % 2 == 0);
        if (i % 3 == 0) PlatSoundStop(1);
        if (i % 5 == 0) PlatSoundPlay(1, 20, true);
        if (i % 50 == 0) {
            ASSERT_TRUE(LoadBytes(2, RampWav(100, nullptr), 0));
        }
    }
    PlatSoundPlay(1, 20, true);
    EXPECT_TRUE(PlatSoundPlaying(1));
    PlatSoundEnd();
    EXPECT_FALSE(PlatSoundDeviceOpen());
    EXPECT_FALSE(PlatSoundExists(1));
}

TEST_F(Sound, DiskDeviceWritesTheScaledLoopedMix) {
    TempDir dir;
    const std::string out = dir.path + "/out.raw";
    SetEnv("SDL_DISKAUDIOFILE", out.c_str());
#ifndef _WIN32
    // SDL on Windows reads variables into one shared buffer, so a second one
    // it reads would overwrite the file name; there it writes in real time.
    SetEnv("SDL_DISKAUDIODELAY", "1");
#endif
    Start("disk");
    ASSERT_TRUE(PlatSoundDeviceOpen());
    ASSERT_EQ(PlatSoundMixRate(), 44100);
    std::vector<float> source;
    ASSERT_TRUE(LoadBytes(1, RampWav(100, &source), 0));
    PlatSoundPlay(1, 50, true);
    // Wait for about a second of output, then close the device.
    const auto enough = static_cast<std::uintmax_t>(44100 * 2 * sizeof(float));
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // A file not there yet, or not readable while it is written, has no size.
    auto written = [&out] {
        std::error_code ec;
        const std::uintmax_t size = std::filesystem::file_size(out, ec);
        return ec ? std::uintmax_t{0} : size;
    };
    while (written() < enough && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    PlatSoundEnd();
    std::string bytes = ReadFileBytes(out);
    ASSERT_GE(bytes.size(), enough);
    std::vector<float> samples(bytes.size() / sizeof(float));
    std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(float));
    // Silence until the sound starts, then the ramp at half amplitude, over and over.
    size_t start = 0;
    while (start < samples.size() && samples[start] == 0.0f) ++start;
    ASSERT_EQ(start % 2, 0u);
    ASSERT_GT(samples.size() - start, source.size() * 20);
    for (size_t i = 0; i < source.size() * 20; ++i)
        ASSERT_NEAR(samples[start + i], source[i % source.size()] * 0.5f, 1e-6) << i;
}

} // namespace
