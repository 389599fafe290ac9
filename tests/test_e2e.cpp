// The real game programs under a virtual X display with a window manager,
// driven by real key events and judged by screenshots of their window.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Main.h"
#include "TestSupport.h"
#include "XWindows.h"
#include "XvfbServer.h"

namespace {

class GameUnderX : public ::testing::TestWithParam<const char*> {
  protected:
    XvfbServer server;
    pid_t game = -1;
    std::string window; // the game window's X id
    std::string errFile;
    int errFd = -1;

    void SetUp() override {
        if (RunProgram({"/bin/sh", "-c", "command -v xdotool xwd xwininfo xprop openbox"}, "")
                .exitCode != 0)
            GTEST_SKIP() << "xdotool, xwd, xwininfo, xprop or openbox is missing";
        ASSERT_TRUE(server.Start()) << "Xvfb did not start";
        ASSERT_TRUE(server.StartWindowManager()) << "openbox did not start";
        errFile = testing::TempDir() + "e2e_" + std::to_string(getpid()) + ".err";
    }
    void TearDown() override {
        if (game > 0) EndChild(game);
        if (errFd >= 0) close(errFd);
        if (!errFile.empty()) std::remove(errFile.c_str());
    }
    std::string Program() const { return std::string(VREM_BIN_DIR) + "/" + GetParam(); }

    void StartGame() {
        errFd = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        ChildOptions options;
        options.cwd = VREM_BUILD_DIR;
        options.err = errFd;
        options.env = {"DISPLAY=" + server.display, "SDL_VIDEODRIVER=x11", "SDL_AUDIODRIVER=dummy",
                       "ASAN_OPTIONS=detect_leaks=0"}; // Mesa's leftovers
        game = StartChild({Program(), "ld:data\\base", "ld:data\\kl"}, options);
    }
    // The game window's id once it is mapped. A renderer can replace the
    // window it is given by a new one, so the id must stay for half a second.
    bool FindWindow() {
        int seen = 0;
        return WaitFor(60, [this, &seen] {
            std::istringstream ids(Sh("xdotool search --onlyvisible --name '^Vrem!'"));
            std::string id;
            if (!(ids >> id)) return false;
            seen = id == window ? seen + 1 : 0;
            window = id;
            return seen >= 5;
        });
    }
    Geometry Geom() const { return WindowGeometry(window); }
    bool Screenshot(Shot* shot) const { return WindowScreenshot(window, errFile + ".xwd", shot); }
    // Real key presses and releases through XTest to the focused game window.
    void Keys(const std::string& keys) const {
        Sh("xdotool windowactivate --sync " + window);
        Sh("xdotool key --delay 200 " + keys);
    }
    // Waits for a screenshot of the game at `zoom` in the sharp mode with the
    // inner size `want` (width, height; 0 = any); false with `why` otherwise.
    bool WaitForPicture(int zoom, int wantW, int wantH, Shot* shot, std::string* why) const {
        return WaitFor(20, [&] {
            if (!Screenshot(shot)) {
                *why = "no screenshot";
                return false;
            }
            *why = std::to_string(shot->width) + "x" + std::to_string(shot->height);
            if ((wantW && shot->width != wantW) || (wantH && shot->height != wantH)) return false;
            return LevelDrawn(*shot, zoom, BackgroundColor, why);
        });
    }
    // A level picture at `zoom`: exact zoom-sized blocks (not larger ones)
    // and no background showing.
    void ExpectLevelPicture(const Shot& s, int zoom) const {
        EXPECT_TRUE(BlockAligned(s, zoom));
        EXPECT_FALSE(BlockAligned(s, 2 * zoom)) << "blocks larger than the zoom";
        EXPECT_GE(ColourCount(s), 16u);
        EXPECT_EQ(PixelsOf(s, BackgroundColor), 0u)
            << "the background shows where the level should be";
    }
    // What a player sees soon after the start: the level and, while the
    // camera still has the start in view, the player in the middle.
    void ExpectGamePicture(const Shot& s, int zoom) const {
        ExpectLevelPicture(s, zoom);
        EXPECT_GE(MiddleOnlyColours(s, zoom, 10, 18), 2u) << "no sprite of its own in the middle";
    }
};

TEST_P(GameUnderX, ZoomFullScreenMenuAndExitWithRealKeys) {
    StartGame();
    ASSERT_TRUE(FindWindow()) << "no game window; stderr: " << ReadFileBytes(errFile);
    Geometry g = Geom();
    EXPECT_EQ(g.width, 800);
    EXPECT_EQ(g.height, 600);
    EXPECT_GT(g.frame[2], 0) << "a new window has a title bar";
    Shot shot;
    std::string why;
    ASSERT_TRUE(WaitForPicture(4, 800, 600, &shot, &why)) << why;
    ExpectGamePicture(shot, 4);

    // Zoom + twelve times up to 16, the limit, with the window rounded to
    // 2 x zoom. A key tap shorter than a frame can be missed by the game's
    // polling, so each one waits for the picture it should give.
    for (int zoom = 5; zoom <= 16; zoom++) {
        Keys("F7");
        ASSERT_TRUE(WaitForPicture(zoom, 0, 0, &shot, &why)) << "zoom " << zoom << ": " << why;
    }
    // The window settles after its last resize.
    Geometry zoomed;
    WaitFor(5, [&] {
        zoomed = Geom();
        return zoomed.width % 32 == 0 && zoomed.height % 32 == 0;
    });
    EXPECT_EQ(zoomed.width % 32, 0);
    EXPECT_EQ(zoomed.height % 32, 0);
    EXPECT_LE(zoomed.width, 800);
    EXPECT_LE(zoomed.height, 600);
    EXPECT_GE(zoomed.width, 640);
    EXPECT_GE(zoomed.height, 448);
    ASSERT_TRUE(WaitForPicture(16, zoomed.width, zoomed.height, &shot, &why)) << why;
    ExpectGamePicture(shot, 16);
    // A thirteenth changes nothing.
    Keys("F7");
    std::this_thread::sleep_for(std::chrono::milliseconds(700)); // time to change wrongly
    ASSERT_TRUE(WaitForPicture(16, zoomed.width, zoomed.height, &shot, &why)) << why;
    ExpectGamePicture(shot, 16);
    g = Geom();
    EXPECT_EQ(g.width, zoomed.width);
    EXPECT_EQ(g.height, zoomed.height);

    // F12: borderless and maximised over the whole 1024 x 768 screen.
    Keys("F12");
    EXPECT_TRUE(WaitFor(10,
                        [&] {
                            g = Geom();
                            return g.width == 1024 && g.height == 768;
                        }))
        << g.width << "x" << g.height;
    EXPECT_EQ(g.x, 0);
    EXPECT_EQ(g.y, 0);
    EXPECT_TRUE(g.maximised);
    for (int side = 0; side < 4; side++) EXPECT_EQ(g.frame[side], 0) << side;
    ASSERT_TRUE(WaitForPicture(16, 1024, 768, &shot, &why)) << why;
    ExpectGamePicture(shot, 16);

    // F12 again: the normal window with its title bar and its earlier size.
    Keys("F12");
    EXPECT_TRUE(WaitFor(10,
                        [&] {
                            g = Geom();
                            return !g.maximised && g.frame[2] > 0 && g.width == zoomed.width &&
                                   g.height == zoomed.height;
                        }))
        << g.width << "x" << g.height << ", title bar " << g.frame[2];
    ASSERT_TRUE(WaitForPicture(16, zoomed.width, zoomed.height, &shot, &why)) << why;
    ExpectGamePicture(shot, 16);

    // Escape: the popup menu, a window of its own the manager leaves alone.
    Keys("Escape");
    std::string menu;
    ASSERT_TRUE(WaitFor(10, [&] {
        std::istringstream ids(Sh("xdotool search --onlyvisible --name '^PopupMenu 0$'"));
        return static_cast<bool>(ids >> menu);
    })) << "no popup menu";
    EXPECT_NE(Sh("xwininfo -all -id " + menu).find("Override Redirect State: yes"),
              std::string::npos);

    // End goes to "Exit", the last entry; Return chooses it.
    Sh("xdotool key --delay 150 End Return");
    const int code = WaitChild(game, 15);
    game = -1;
    EXPECT_EQ(code, 0) << "stderr: " << ReadFileBytes(errFile);
}

// Leaving full screen gives back the window's earlier size, also where the
// full-screen size is not a whole number of 2 x zoom blocks (zoom 7). The
// manager restores some time after being asked; a resize asked for from the
// still maximised size used to reach it after the restore and undo it.
TEST_P(GameUnderX, LeavingFullScreenGivesTheEarlierSizeBack) {
    StartGame();
    ASSERT_TRUE(FindWindow()) << "no game window; stderr: " << ReadFileBytes(errFile);
    Shot shot;
    std::string why;
    ASSERT_TRUE(WaitForPicture(4, 800, 600, &shot, &why)) << why;
    Geometry g;
    int wantW = 800, wantH = 600; // each zoom step rounds the size before it
    for (int zoom : {4, 7}) {
        for (int step = 5; step <= zoom; step++) {
            Keys("F7");
            ASSERT_TRUE(WaitForPicture(step, 0, 0, &shot, &why)) << "zoom " << step << ": " << why;
            wantW -= wantW % (2 * step);
            wantH -= wantH % (2 * step);
        }
        ASSERT_TRUE(WaitForPicture(zoom, wantW, wantH, &shot, &why)) << why;
        for (int round = 0; round < 3; round++) {
            const std::string at =
                "zoom " + std::to_string(zoom) + " round " + std::to_string(round) + ": ";
            Keys("F12");
            ASSERT_TRUE(WaitFor(10, [&] {
                g = Geom();
                return g.maximised && g.frame[2] == 0;
            })) << at;
            // The manager keeps a maximised window at the screen's size; at
            // zoom 7 that is not a multiple of 14, so its picture is not in
            // exact blocks, and only the way back is checked.
            if (zoom == 4) {
                ASSERT_TRUE(WaitForPicture(zoom, 1024, 768, &shot, &why)) << at << why;
            }
            Keys("F12");
            EXPECT_TRUE(WaitFor(10,
                                [&] {
                                    g = Geom();
                                    return !g.maximised && g.frame[2] > 0 && g.width == wantW &&
                                           g.height == wantH;
                                }))
                << at << g.width << "x" << g.height;
            ASSERT_TRUE(WaitForPicture(zoom, wantW, wantH, &shot, &why)) << at << why;
            ExpectLevelPicture(shot, zoom);
        }
    }
}

class GameWithoutDisplay : public ::testing::TestWithParam<const char*> {};

// Without any display the program says so and ends normally.
TEST_P(GameWithoutDisplay, ExplainsOnStandardErrorAndExitsZero) {
    const std::string program = std::string(VREM_BIN_DIR) + "/" + GetParam();
    RunResult r = RunProgram(
        {program, "ld:data\\base", "ld:data\\kl"}, VREM_BUILD_DIR,
        {"DISPLAY=", "WAYLAND_DISPLAY=", "SDL_VIDEODRIVER", "SDL_AUDIODRIVER=dummy"}, 60);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_NE(r.err.find("Cannot open the game window: no display is available."),
              std::string::npos)
        << r.err;
}

std::string ProgramName(const ::testing::TestParamInfo<const char*>& info) {
    return info.param;
}

INSTANTIATE_TEST_SUITE_P(Programs, GameUnderX, ::testing::Values("vrem_gl", "vrem_dx9"),
                         ProgramName);
INSTANTIATE_TEST_SUITE_P(Programs, GameWithoutDisplay, ::testing::Values("vrem_gl", "vrem_dx9"),
                         ProgramName);

} // namespace
