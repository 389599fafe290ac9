// What the wine end-to-end tests (test_wine.cpp) stand on: the wine
// environment and install they are given, wine's desktop kept running,
// wintool's answers, and a fixture that finds windows, presses keys and takes
// screenshots through the X server wine draws on.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <sstream>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

#include "TestSupport.h"
#include "XWindows.h"

inline std::string Env(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// A folder of the build machine as wine's programs see it, on drive Z:.
inline std::string WinePath(const std::string& path) {
    std::string out = "Z:" + path;
    for (char& c : out)
        if (c == '/') c = '\\';
    return out;
}

// Where the programs are and how to run them; the skip reason when the
// wine environment is not there.
struct WineSetup {
    std::string install, tools, wine;
    // As scripts/wine-run has it: sound to ALSA's null device.
    std::vector<std::string> env{"XDG_CONFIG_HOME=" + Env("VREM_WINE_DIR") + "/xdg"};

    std::string Missing() const {
        for (const char* name :
             {"VREM_WINE_INSTALL", "VREM_WINE_TOOLS", "WINEPREFIX", "VREM_WINE_DIR", "DISPLAY"})
            if (Env(name).empty()) return std::string(name) + " is not set";
        if (wine.empty()) return "wine is missing";
        return "";
    }
    WineSetup()
        : install(Env("VREM_WINE_INSTALL")), tools(Env("VREM_WINE_TOOLS")),
          wine(Sh("command -v wine | tr -d '\\n'")) {}
};

// Keeps wine's desktop process running for the whole test program: wine
// ends it a few seconds after its last program and starts it again, for
// seconds, with the next. Started here, it holds no pipe of ours open: the
// program that starts it passes its standard output on to it.
class WineDesktop : public ::testing::Environment {
    pid_t hold = -1;
    std::string readyFile;

  public:
    void SetUp() override {
        WineSetup setup;
        if (!setup.Missing().empty()) return;
        readyFile = testing::TempDir() + "wine_desktop_" + std::to_string(getpid());
        ChildOptions options;
        options.env = setup.env;
        options.out = open(readyFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        hold = StartChild({setup.wine, setup.tools + "/wintool.exe", "hold"}, options);
        close(options.out);
        WaitFor(120, [&] { return ReadFileBytes(readyFile).find("ready") != std::string::npos; });
    }
    void TearDown() override {
        if (hold > 0) EndChild(hold);
        if (!readyFile.empty()) std::remove(readyFile.c_str());
    }
};

// wintool's answer: its exit code and its lines, each split into the word
// before the first blank and the rest.
struct ToolAnswer {
    int exitCode = -1;
    std::string err;
    std::vector<std::string> raw;
    std::vector<std::pair<std::string, std::string>> lines;

    // The rest of the first line beginning with `key`; "" without one.
    std::string Get(const std::string& key) const {
        for (const auto& [k, v] : lines)
            if (k == key) return v;
        return "";
    }
    std::vector<std::string> All(const std::string& key) const {
        std::vector<std::string> out;
        for (const auto& [k, v] : lines)
            if (k == key) out.push_back(v);
        return out;
    }
    bool Has(const std::string& key) const {
        for (const auto& line : lines)
            if (line.first == key) return true;
        return false;
    }
};

// The top-level window as Windows sees it (wintool style).
struct WinWindow {
    bool found = false;
    uint32_t style = 0, exStyle = 0;
    bool zoomed = false;
    int innerX = 0, innerY = 0, innerW = 0, innerH = 0; // screen place and size
};

class WineTest : public ::testing::Test {
  protected:
    WineSetup setup;

    void SetUp() override {
        const std::string missing = setup.Missing();
        if (!missing.empty()) GTEST_SKIP() << missing << ": run by scripts/windows.sh --test";
    }

    // Runs a Windows program under wine in `cwd` and waits for its end.
    RunResult Wine(std::vector<std::string> args, const std::string& cwd = "",
                   int timeoutSeconds = 60) const {
        args.insert(args.begin(), setup.wine);
        return RunProgram(args, cwd, setup.env, timeoutSeconds);
    }
    // Starts a Windows program under wine in `cwd`, its output going to `out`.
    // Programs it starts run in sessions of their own, and hold no pipe of ours.
    pid_t StartWine(std::vector<std::string> args, const std::string& cwd, int out = -1) const {
        args.insert(args.begin(), setup.wine);
        ChildOptions options;
        options.cwd = cwd;
        options.env = setup.env;
        options.out = out;
        options.err = out;
        return StartChild(args, options);
    }
    // Runs wintool with `args` (its own waits are at most 90 s).
    ToolAnswer Tool(std::vector<std::string> args) const {
        args.insert(args.begin(), setup.tools + "/wintool.exe");
        RunResult r = Wine(args, "", 150);
        ToolAnswer a;
        a.exitCode = r.exitCode;
        a.err = r.err;
        std::istringstream in(r.out);
        for (std::string line; std::getline(in, line);) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            a.raw.push_back(line);
            const size_t blank = line.find(' ');
            a.lines.emplace_back(line.substr(0, blank),
                                 blank == std::string::npos ? "" : line.substr(blank + 1));
        }
        return a;
    }
    // The window titled `title`, waiting up to `seconds` for it to show.
    WinWindow Window(const std::string& title, int seconds = 0) const {
        ToolAnswer a = Tool({"style", title, "--timeout", std::to_string(seconds)});
        WinWindow w;
        if (a.exitCode != 0) return w;
        w.found = true;
        w.style = static_cast<uint32_t>(std::stoul(a.Get("style"), nullptr, 16));
        w.exStyle = static_cast<uint32_t>(std::stoul(a.Get("exstyle"), nullptr, 16));
        w.zoomed = a.Get("zoomed") == "1";
        std::istringstream(a.Get("inner")) >> w.innerX >> w.innerY >> w.innerW >> w.innerH;
        return w;
    }
    // The X window showing the top-level window titled `title`; "" when none.
    static std::string XWindow(const std::string& title) {
        std::istringstream ids(Sh("xdotool search --onlyvisible --name '^" + title + "$'"));
        std::string id;
        ids >> id;
        return id;
    }
    // Presses and releases each key in turn, a tenth of a second down. There
    // is no window manager to give the X input focus, so it is given to
    // `focus` first unless that is empty.
    static void Keys(const std::string& focus, const std::vector<std::string>& keys) {
        if (!focus.empty()) Sh("xdotool windowfocus --sync " + focus);
        std::string command = "xdotool";
        for (const std::string& k : keys)
            command += " keydown " + k + " sleep 0.1 keyup " + k + " sleep 0.1";
        Sh(command);
    }
    // The screen's picture of the inner area of `w`; false without one.
    static bool InnerShot(const WinWindow& w, const std::string& scratch, Shot* shot) {
        Shot screen;
        Sh("xwd -silent -root -out " + scratch);
        const bool ok = DecodeXwd(ReadFileBytes(scratch), &screen);
        std::remove(scratch.c_str());
        if (!ok || w.innerW <= 0 || w.innerH <= 0 || w.innerX < 0 || w.innerY < 0 ||
            w.innerX + w.innerW > screen.width || w.innerY + w.innerH > screen.height)
            return false;
        shot->width = w.innerW;
        shot->height = w.innerH;
        shot->pixels.clear();
        for (int y = 0; y < w.innerH; y++)
            for (int x = 0; x < w.innerW; x++)
                shot->pixels.push_back(screen.At(w.innerX + x, w.innerY + y));
        return true;
    }
};
