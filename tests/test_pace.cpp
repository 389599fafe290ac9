// The step pacing against simulated displays: whatever the refresh rate and
// whether or not presents wait for it, the game steps 60 times a second,
// without drift and without a burst of catch-up steps after a stall; where
// the presents wait for retraces that add up to a step, every step shows for
// the same number of retraces.
#include <gtest/gtest.h>

#include "platform/common/PlatPacer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

namespace {

constexpr int64_t Freq = 1'000'000'000; // ticks per second: nanoseconds
constexpr int64_t Ms = Freq / 1000;
constexpr int64_t Step = Freq / 60;

// A display: its real rate and the retraces a present waits (0: none).
struct Display {
    double hz;
    int waits;
};

// The time of retrace `k` of a display running at `hz`.
int64_t Retrace(int64_t k, double hz) {
    return int64_t(std::ceil(double(k) * double(Freq) / hz));
}

// When each present of `seconds` of frames ended on display `d`, frame n
// costing work(n) ticks before its present.
std::vector<int64_t> Presents(const Display& d, double seconds,
                              const std::function<int64_t(int64_t)>& work) {
    PlatPacer pacer(Freq);
    std::vector<int64_t> shown;
    int64_t now = 0, lastShown = -PlatPaceMaxInterval;
    for (int64_t frame = 0; now < int64_t(seconds * Freq); frame++) {
        now += work(frame);
        if (d.waits > 0) {
            // Shown at the next retrace, but no sooner than `waits` retraces
            // after the last present was shown.
            const auto passed = int64_t(std::floor(double(now) * d.hz / double(Freq)));
            lastShown = std::max(passed + 1, lastShown + d.waits);
            now = Retrace(lastShown, d.hz);
        }
        shown.push_back(now);
        now = std::max(now, pacer.NextStart(now));
    }
    return shown;
}

// The same with every frame costing `work`, and frame `stallAt` `stall` more.
std::vector<int64_t> Presents(const Display& d, double seconds, int64_t work = 2 * Ms,
                              int64_t stallAt = -1, int64_t stall = 0) {
    return Presents(d, seconds,
                    [=](int64_t frame) { return work + (frame == stallAt ? stall : 0); });
}

// Presents in [from, from + 1 s).
int InSecondFrom(const std::vector<int64_t>& shown, int64_t from) {
    return int(std::count_if(shown.begin(), shown.end(),
                             [&](int64_t t) { return t >= from && t < from + Freq; }));
}

TEST(StepPacing, IntervalFollowsTheRefreshRate) {
    const struct {
        int hz, interval;
    } cases[] = {{0, 1},   {59, 1},  {60, 1},  {61, 1},  {75, 1},  {119, 2}, {120, 2}, {144, 1},
                 {165, 1}, {180, 3}, {239, 4}, {240, 4}, {300, 1}, {360, 1}, {30, 1}};
    for (const auto& c : cases) EXPECT_EQ(PlatPaceInterval(c.hz), c.interval) << c.hz << " Hz";
}

TEST(StepPacing, SixtyStepsASecondOnEveryDisplay) {
    const Display displays[] = {{60, 1},  {59.94, 1}, {60.02, 1}, {120, 2}, {180, 3},
                                {240, 4}, {120, 1},   {75, 1},    {144, 1}, {165, 1},
                                {240, 1}, {144, 0},   {60, 0},    {48, 1}};
    for (const Display& d : displays) {
        SCOPED_TRACE(testing::Message() << d.hz << " Hz, presents wait " << d.waits);
        const std::vector<int64_t> shown = Presents(d, 10);
        const int most = d.hz < 60 ? int(d.hz) + 1 : 61, least = d.hz < 60 ? int(d.hz) - 1 : 59;
        for (int s = 1; s < 10; s++) {
            const int steps = InSecondFrom(shown, s * Freq);
            EXPECT_GE(steps, least) << "second " << s;
            EXPECT_LE(steps, most) << "second " << s;
        }
    }
}

// Where N retraces make a step, the timer never makes a step miss its
// retrace: each shows for exactly N, however long the frame's own work.
TEST(StepPacing, WholeMultiplesShowEveryStepAlike) {
    for (const Display& d : {Display{60, 1}, Display{120, 2}, Display{240, 4}})
        for (int64_t work : {1 * Ms, 8 * Ms, 13 * Ms, 16 * Ms}) {
            SCOPED_TRACE(testing::Message() << d.hz << " Hz, work " << work / Ms << " ms");
            const std::vector<int64_t> shown = Presents(d, 5, work);
            const int64_t apart = Retrace(d.waits, d.hz);
            for (size_t i = 10; i < shown.size(); i++)
                ASSERT_NEAR(double(shown[i] - shown[i - 1]), double(apart), 2.0) << i;
        }
}

// An hour on displays slower and faster than the step rate, and without any
// retrace wait: the starts lie on exact fractions of a second, so no step is
// gained or lost.
TEST(StepPacing, NoDriftOverAnHour) {
    for (Display d : {Display{144, 1}, Display{75, 1}, Display{60, 0}, Display{165, 1}}) {
        SCOPED_TRACE(d.hz);
        const std::vector<int64_t> shown = Presents(d, 3600, 3 * Ms);
        const auto counted =
            std::count_if(shown.begin(), shown.end(), [](int64_t t) { return t < 3600 * Freq; });
        EXPECT_NEAR(double(counted), 3600.0 * 60, 2);
    }
}

// Half a second without frames (a dragged window, a machine waking up): the
// steps go on at the same rate from there, none run to catch up.
TEST(StepPacing, NoBurstAfterAStall) {
    for (Display d : {Display{144, 1}, Display{60, 1}, Display{60, 0}, Display{75, 1}}) {
        SCOPED_TRACE(d.hz);
        const std::vector<int64_t> shown = Presents(d, 6, 2 * Ms, 180, 500 * Ms);
        const auto stall = std::adjacent_find(
            shown.begin(), shown.end(), [](int64_t a, int64_t b) { return b - a > 400 * Ms; });
        ASSERT_NE(stall, shown.end());
        for (auto it = stall + 1; it + 1 != shown.end(); ++it)
            ASSERT_GE(it[1] - it[0], Step * 8 / 10) << "at " << double(it[0]) / Freq << " s";
        EXPECT_LE(InSecondFrom(shown, stall[1]), 61);
    }
}

// On a machine that only just keeps up, frames now slower, now faster than a
// step: the late ones are made up, the rate stays 60.
TEST(StepPacing, BrieflyLateFramesAreMadeUp) {
    // Work in ms and the display; at 144 Hz a present also waits up to a
    // retrace (7 ms), which leaves less room for the work.
    const struct {
        int64_t work[6];
        Display display;
    } cases[] = {{{22, 22, 22, 22, 6, 5}, {60, 0}}, {{9, 13, 5, 15, 8, 7}, {144, 1}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.display.hz);
        const std::vector<int64_t> shown =
            Presents(c.display, 10, [&](int64_t frame) { return c.work[frame % 6] * Ms; });
        for (int s = 1; s < 9; s++) EXPECT_NEAR(InSecondFrom(shown, s * Freq), 60, 1) << s;
    }
}

// Frames slower than a step leave the rate below 60, never bunched up after.
TEST(StepPacing, SlowFramesAreNotCaughtUp) {
    const std::vector<int64_t> shown = Presents(Display{60, 0}, 3, 25 * Ms);
    for (size_t i = 1; i < shown.size(); i++) EXPECT_GE(shown[i] - shown[i - 1], 25 * Ms);
}

} // namespace
