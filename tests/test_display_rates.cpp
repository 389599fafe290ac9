// The game's speed seen from outside on displays of other refresh rates. A
// real X server (Xorg's dummy driver) runs a mode at 60, 75, 120 or 144 Hz,
// and a counter preloaded into the game program (display/present_counter.c)
// notes each present. The game presents once a step, so presents per second
// are its steps per second: 60 at every rate. Minimised, it presents nothing
// and does not spin.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>

#include "CpuTimes.h"
#include "TestSupport.h"
#include "XWindows.h"
#include "display/XorgDummy.h"

namespace {

// The count of presents so far and when the last one ended (nanoseconds).
struct Count {
    long long presents = 0;
    long long at = 0;
};

Count Read(const std::string& path) {
    Count c;
    std::ifstream in(path);
    in >> c.presents >> c.at;
    return c;
}

void Sleep(double seconds) {
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

class GameOnDisplay : public ::testing::TestWithParam<std::tuple<const char*, int>> {
  protected:
    XorgDummy server;
    pid_t game = -1;
    std::string counter;

    void SetUp() override {
        const std::string missing = XorgDummy::Missing();
        if (!missing.empty()) GTEST_SKIP() << missing;
        ASSERT_TRUE(server.Start(std::get<1>(GetParam()))) << server.Log();
        counter = server.dir + "/presents";
    }
    void TearDown() override {
        if (game > 0) EndChild(game);
    }

    void StartGame() {
        ChildOptions options;
        options.cwd = VREM_BUILD_DIR;
        options.env = {"DISPLAY=" + server.display, "SDL_VIDEODRIVER=x11", "SDL_AUDIODRIVER=dummy",
                       "LD_PRELOAD=" VREM_PRESENT_COUNTER, "VREM_PRESENT_COUNT=" + counter,
                       // The counter is preloaded ahead of the sanitizers' runtime.
                       "ASAN_OPTIONS=detect_leaks=0:verify_asan_link_order=0"};
        game = StartChild({std::string(VREM_BIN_DIR) + "/" + std::get<0>(GetParam()),
                           "ld:data\\base", "ld:data\\kl"},
                          options);
        ASSERT_GT(game, 0);
        ASSERT_TRUE(WaitFor(60, [&] { return Read(counter).presents >= 30; }))
            << "the game presented " << Read(counter).presents << " frames";
    }
    // Presents per second over `seconds`, timed by the presents themselves,
    // and the share of the machine left idle meanwhile.
    double Rate(double seconds, double* idle) const {
        const Count a = Read(counter);
        const MachineTicks before = MachineTicks::Now();
        Sleep(seconds);
        const Count b = Read(counter);
        *idle = MachineTicks::Now().IdleSince(before);
        return b.at > a.at ? double(b.presents - a.presents) * 1e9 / double(b.at - a.at) : 0;
    }
};

TEST_P(GameOnDisplay, StepsSixtyTimesASecond) {
    const int hz = std::get<1>(GetParam());
    const std::string modes = Sh("DISPLAY=" + server.display + " xrandr 2>/dev/null");
    EXPECT_NE(modes.find(std::to_string(hz) + ".00*"), std::string::npos)
        << "the display does not run at " << hz << " Hz:\n"
        << modes;
    StartGame();
    Sleep(1); // start-up and the first screens done
    double idle = 0;
    const double rate = Rate(3, &idle);
    EXPECT_LE(rate, 62) << "steps per second on a " << hz << " Hz display";
    // Slower only where drawing 60 frames a second takes the whole machine
    // (software rendering on two cores comes close), or where the sanitizers
    // make the game's own half of each frame several times slower.
#ifndef VREM_SANITIZED
    EXPECT_TRUE(idle <= 0.1 || rate >= 57)
        << rate << " steps a second with " << idle * 100 << " % of the machine idle";
#endif
    std::printf("%s at %d Hz: %.1f steps per second, machine %.0f %% idle\n",
                std::get<0>(GetParam()), hz, rate, idle * 100);
}

INSTANTIATE_TEST_SUITE_P(Programs, GameOnDisplay,
                         ::testing::Combine(::testing::Values("vrem_gl", "vrem_dx9"),
                                            ::testing::Values(60, 75, 120, 144)),
                         [](const auto& test) {
                             return std::string(std::get<0>(test.param)) + "_" +
                                    std::to_string(std::get<1>(test.param)) + "Hz";
                         });

// Minimised (by a window manager, as a player does), the game presents
// nothing and sleeps between its steps; shown again, it presents at once.
class MinimisedGame : public GameOnDisplay {};

TEST_P(MinimisedGame, PresentsNothingAndDoesNotSpin) {
    server.manager = [&] {
        ChildOptions options;
        options.searchPath = true;
        options.env = {"DISPLAY=" + server.display};
        return StartChild({"openbox"}, options);
    }();
    ASSERT_TRUE(WaitFor(40, [&] {
        return Sh("DISPLAY=" + server.display + " xprop -root _NET_SUPPORTING_WM_CHECK")
                   .find("window id") != std::string::npos;
    })) << "openbox did not start";
    StartGame();
    const std::string x = "DISPLAY=" + server.display + " ";
    // The window manager may still be taking the window over (frame, title)
    // when the first frames are presented.
    std::string window;
    ASSERT_TRUE(WaitFor(20, [&] {
        window = Sh(x + "xdotool search --onlyvisible --name '^Vrem!' | head -n 1");
        window.erase(window.find_last_not_of(" \n") + 1);
        return !window.empty();
    })) << "no visible game window";
    Sh(x + "xdotool windowminimize --sync " + window);
    Sleep(1);
    const Count before = Read(counter);
    const double cpu = ProcessCpuSeconds(game);
    Sleep(5);
    const double used = (ProcessCpuSeconds(game) - cpu) / 5;
    EXPECT_LE(Read(counter).presents, before.presents + 1) << "a minimised game presents";
    EXPECT_LT(used, 0.25) << "a minimised game spins";
    std::printf("minimised: %.1f %% of one core\n", used * 100);
    Sh(x + "xdotool windowactivate --sync " + window);
    EXPECT_TRUE(WaitFor(10, [&] { return Read(counter).presents > before.presents + 30; }))
        << "shown again, the game does not present";
}

INSTANTIATE_TEST_SUITE_P(Programs, MinimisedGame,
                         ::testing::Combine(::testing::Values("vrem_gl", "vrem_dx9"),
                                            ::testing::Values(144)),
                         [](const auto& test) { return std::string(std::get<0>(test.param)); });

} // namespace
