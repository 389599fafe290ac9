// The game's start-up and three Kills on a hostile data root laid over the
// real data, in a child process that may not use more than 1 GiB: it must
// start, run its frames and end with code 0. The test programs of every
// system run their roots through it.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>

#include "Debris.h"
#include "HostileCases.h"
#include "LimitedRun.h"
#include "TestSupport.h"

namespace hostile {

// Under the sanitizers the address space cannot be limited (the shadow
// memory alone is larger), so there any single allocation over 1 GiB is an
// error instead.
#if defined(__SANITIZE_ADDRESS__)
constexpr uint64_t AddressLimit = 0;
#else
constexpr uint64_t AddressLimit = uint64_t{1} << 30;
#endif
constexpr int Frames = 6;

// The largest "debris" count in the trace, and the number of its lines.
inline std::pair<int64_t, int> PeakDebris(const std::string& trace) {
    std::istringstream in(trace);
    int64_t peak = 0;
    int lines = 0;
    for (std::string line; std::getline(in, line); lines++) {
        const size_t at = line.find("\"debris\":");
        if (at != std::string::npos)
            peak = std::max<int64_t>(peak, std::strtoll(line.c_str() + at + 9, nullptr, 10));
    }
    return {peak, lines};
}

// Starts the replay tool with `root` laid over the real data and checks the
// run against `c`, whose root it is; `c.build` is not called.
inline void ExpectStartsKillsAndEndsOn(const std::string& root, const Case& c) {
    ::testing::Test::RecordProperty("input", c.what);
    TempDir dir;
    WriteFile(dir.path + "/kill.keys", "2 menu 9\n3 menu 9\n4 menu 9\n");
#if defined(__SANITIZE_ADDRESS__)
    const char* options = std::getenv("ASAN_OPTIONS");
    SetEnv("ASAN_OPTIONS",
           (options ? std::string(options) + ":" : "") + "max_allocation_size_mb=1024");
#endif
    const Run run = RunLimited({VREM_REPLAY, "--frames", std::to_string(Frames), "--size",
                                "320x240", "--keys", dir.path + "/kill.keys", "--trace",
                                dir.path + "/trace.jsonl", "ld:" VREM_BUILD_DIR "/data/base",
                                "ld:" VREM_BUILD_DIR "/data/kl", "ld:" + root},
                               dir.path + "/output.txt", AddressLimit, 300);
    ::testing::Test::RecordProperty("seconds", std::to_string(run.seconds));
    ::testing::Test::RecordProperty("peak_kib", std::to_string(run.peakKiB));
    const std::string output = ReadFileBytes(dir.path + "/output.txt");
    EXPECT_FALSE(run.timedOut) << c.what;
    EXPECT_EQ(run.signal, 0) << c.what << "\n" << output;
    ASSERT_EQ(run.exitCode, 0) << c.what << "\n" << output;
    // Where the system does not enforce the limit (wine ignores a job's), the
    // measured peak is what holds the child to it.
    if (AddressLimit > 0) {
        EXPECT_GT(run.peakKiB, 0) << "the peak was not measured";
        EXPECT_LT(run.peakKiB, static_cast<int64_t>(AddressLimit / 1024));
    }
    const auto [peak, lines] = PeakDebris(ReadFileBytes(dir.path + "/trace.jsonl"));
    EXPECT_EQ(lines, Frames);
    EXPECT_GE(peak, c.minPeakDebris) << c.what;
    EXPECT_LE(peak, static_cast<int64_t>(MaxDebris));
}

// Builds `c`'s root, then starts the replay tool on it and checks the run.
inline void ExpectStartsKillsAndEnds(const Case& c) {
    TempDir dir;
    c.build(dir.path + "/hostile");
    ExpectStartsKillsAndEndsOn(dir.path + "/hostile", c);
}

} // namespace hostile
