// The Windows programs under wine, seen and worked from outside as a user
// would: real key presses through the X server, screenshots of the screen,
// and wintool, a Windows program run beside them, for what only Windows can
// tell: message boxes, style bits, open popup menus, and a write into a
// running game that makes it fault. scripts/windows.sh --test runs this with
// the environment below; without it every case is skipped.
//   VREM_WINE_INSTALL  the Windows install folder (bin\, data\, launcher.exe)
//   VREM_WINE_TOOLS    the folder of wintool.exe, menuprobe.dll and standin.exe
//   WINEPREFIX, VREM_WINE_DIR, DISPLAY   the wine environment of scripts/wine-env.sh
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <sstream>
#include <thread>
#include <chrono>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

#include "CpuTimes.h"
#include "WineTestSupport.h"

namespace {

namespace fs = std::filesystem;

constexpr uint32_t BackgroundColor = 0xDDDDDD; // the game's clear colour
// The game window's own style: popup, caption, system menu, sizing border,
// minimise and maximise boxes.
constexpr uint32_t GameStyle = 0x80CF0000;
constexpr uint32_t WsBorder = 0x00800000;
constexpr uint32_t WsMaximize = 0x01000000;
// Every top-level window has WS_CLIPSIBLINGS, and a shown one WS_VISIBLE.
constexpr uint32_t WsShown = 0x10000000 | 0x04000000;
// ... and this extended bit to every window with a sizing border.
constexpr uint32_t WsExWindowEdge = 0x00000100;

::testing::Environment* const Desktop = ::testing::AddGlobalTestEnvironment(new WineDesktop);

// One game program: its file and its window title.
struct Game {
    const char* exe;
    const char* title;
};

// `line` without a trailing " id <digits>", the platform's own menu identifier.
std::string WithoutTrailingId(const std::string& line) {
    const size_t at = line.rfind(" id ");
    if (at == std::string::npos || at + 4 == line.size()) return line;
    for (size_t i = at + 4; i < line.size(); i++)
        if (line[i] < '0' || line[i] > '9') return line;
    return line.substr(0, at);
}

// `text` with each doubled backslash made single again.
std::string UndoubledBackslashes(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); i++) {
        out += text[i];
        if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == '\\') i++;
    }
    return out;
}

// True when `text` is "Line: <n>| Code: Invalid memory access| File: \<path>"
// with n > 0; sets the line and the path (with its leading backslash).
bool ParseFaultText(const std::string& text, int* line, std::string* file) {
    const std::string head = "Line: ", middle = "| Code: Invalid memory access| File: \\";
    if (text.rfind(head, 0) != 0) return false;
    size_t at = head.size();
    const size_t digits = at;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') at++;
    if (at == digits || text[digits] == '0' || at - digits > 6) return false;
    if (text.compare(at, middle.size(), middle) != 0 || text.size() == at + middle.size())
        return false;
    *line = std::stoi(text.substr(digits, at - digits));
    *file = text.substr(at + middle.size() - 1);
    return true;
}

void PrintTo(const Game& game, std::ostream* out) {
    *out << game.exe;
}

class WineGame : public WineTest, public ::testing::WithParamInterface<Game> {
  protected:
    pid_t game = -1;
    std::string logFile;
    int logFd = -1;

    void TearDown() override {
        if (game > 0) EndChild(game);
        if (logFd >= 0) close(logFd);
        if (!logFile.empty()) std::remove(logFile.c_str());
    }
    std::string Title() const { return GetParam().title; }
    std::string Exe() const { return setup.install + "/bin/" + GetParam().exe; }
    std::string Log() const { return ReadFileBytes(logFile); }

    // Starts the game in the install folder, as the launcher does.
    void StartGame(const std::vector<std::string>& params) {
        logFile = testing::TempDir() + "wine_" + std::to_string(getpid()) + ".log";
        logFd = open(logFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        std::vector<std::string> args = {Exe()};
        args.insert(args.end(), params.begin(), params.end());
        game = StartWine(args, setup.install, logFd);
    }
    // The program's end: its exit code, or -1 when it did not end in time.
    int GameExit(double seconds) {
        const int code = WaitChild(game, seconds);
        game = -1;
        return code;
    }
    // Waits for the window's inner area to show the world in exact `zoom` x
    // `zoom` blocks at the inner size `wantW` x `wantH`; false with `why`.
    bool WaitForPicture(int zoom, int wantW, int wantH, Shot* shot, WinWindow* w,
                        std::string* why) const {
        return WaitFor(30, [&] {
            *w = Window(Title());
            if (!w->found) {
                *why = "no window";
                return false;
            }
            std::ostringstream state;
            state << "inner " << w->innerW << "x" << w->innerH;
            *why = state.str();
            if (w->innerW != wantW || w->innerH != wantH) return false;
            if (!InnerShot(*w, logFile + ".xwd", shot)) {
                *why += ", no screenshot";
                return false;
            }
            *why += ",";
            return LevelDrawn(*shot, zoom, BackgroundColor, why);
        });
    }
    // The level at `zoom`: blocks of exactly that size, not larger ones.
    static void ExpectLevelPicture(const Shot& s, int zoom) {
        EXPECT_TRUE(BlockAligned(s, zoom));
        EXPECT_FALSE(BlockAligned(s, 2 * zoom)) << "blocks larger than the zoom";
        EXPECT_EQ(PixelsOf(s, BackgroundColor), 0u);
    }
    // The screen's size in pixels.
    static std::pair<int, int> ScreenSize() {
        const std::string info = Sh("xwininfo -root");
        int w = 0, h = 0;
        const size_t wAt = info.find("Width:"), hAt = info.find("Height:");
        if (wAt != std::string::npos) w = std::atoi(info.c_str() + wAt + 6);
        if (hAt != std::string::npos) h = std::atoi(info.c_str() + hAt + 7);
        return {w, h};
    }
};

// Start, zoom, full screen and back, the popup menu and "Exit", all with
// real keys, as a player would.
TEST_P(WineGame, WindowZoomFullScreenMenuAndExit) {
    StartGame({"ld:data\\base", "ld:data\\kl"});
    WinWindow w = Window(Title(), 90);
    ASSERT_TRUE(w.found) << "no window titled " << Title() << "; output: " << Log();
    Shot shot;
    std::string why;
    ASSERT_TRUE(WaitForPicture(4, 800, 600, &shot, &w, &why)) << why;
    ExpectLevelPicture(shot, 4);
    EXPECT_GE(MiddleOnlyColours(shot, 4, 10, 18), 2u) << "no sprite of its own in the middle";
    // The style as the start-up left it, read once the game draws.
    EXPECT_EQ(w.style, GameStyle | WsShown) << std::hex << w.style;
    EXPECT_EQ(w.exStyle, WsExWindowEdge) << std::hex << w.exStyle;
    EXPECT_FALSE(w.zoomed);
    const std::string xid = XWindow(Title());
    ASSERT_FALSE(xid.empty()) << "no X window named " << Title();

    // F7: zoom 5; 800 x 600 is a whole number of 10 x 10 blocks.
    Keys(xid, {"F7"});
    ASSERT_TRUE(WaitForPicture(5, 800, 600, &shot, &w, &why)) << why;
    ExpectLevelPicture(shot, 5);

    // F12: the title bar goes, the window is maximised over the screen and
    // its inner area rounded down to whole 10 x 10 blocks.
    const auto [screenW, screenH] = ScreenSize();
    Keys(xid, {"F12"});
    EXPECT_TRUE(WaitFor(15,
                        [&] {
                            w = Window(Title());
                            return w.zoomed && !(w.style & WsBorder);
                        }))
        << std::hex << w.style;
    EXPECT_EQ(w.style, (GameStyle & ~WsBorder) | WsMaximize | WsShown) << std::hex << w.style;
    ASSERT_TRUE(WaitForPicture(5, screenW - screenW % 10, screenH - screenH % 10, &shot, &w, &why))
        << why;
    EXPECT_EQ(w.innerX, 0);
    EXPECT_EQ(w.innerY, 0);
    ExpectLevelPicture(shot, 5);

    // F12 again: the title bar and the earlier size are back.
    Keys(xid, {"F12"});
    EXPECT_TRUE(WaitFor(15,
                        [&] {
                            w = Window(Title());
                            return !w.zoomed && (w.style & WsBorder);
                        }))
        << std::hex << w.style;
    EXPECT_EQ(w.style, GameStyle | WsShown) << std::hex << w.style;
    ASSERT_TRUE(WaitForPicture(5, 800, 600, &shot, &w, &why)) << why;
    ExpectLevelPicture(shot, 5);

    // Escape: the native popup menu at the inner top-left corner, read from
    // inside the game's process.
    Keys(xid, {"Escape"});
    ToolAnswer menu = Tool({"menu", GetParam().exe, "--timeout", "20"});
    ASSERT_EQ(menu.exitCode, 0) << menu.err;
    EXPECT_EQ(menu.Get("popup"), std::to_string(w.innerX) + " " + std::to_string(w.innerY));
    // The items without their identifiers, which are the platform's own.
    std::string items;
    for (const std::string& line : menu.raw)
        items +=
            (line.rfind("popup", 0) == 0 ? std::string("popup") : WithoutTrailingId(line)) + "\n";
    EXPECT_EQ(items, "popup\n"
                     "  item Display submenu\n"
                     "    item Stretch\\tF1\n"
                     "    item Outline\\tF2\n"
                     "    item Sharpdisplay\\tF4\n"
                     "    item Zoom -\\tF6\n"
                     "    item Zoom +\\tF7\n"
                     "    item Toggle Fullscreen\\tF12\n"
                     "  item Game submenu\n"
                     "    item Kill\\tF9\n"
                     "  separator\n"
                     "  item Exit\n");

    // Up from no selection goes to the last item, "Exit"; Return chooses it.
    // The menu has the keyboard already.
    Keys("", {"Up", "Return"});
    EXPECT_EQ(GameExit(20), 0) << "output: " << Log();
    EXPECT_FALSE(Window(Title()).found);
}

// What wine's "fps" trace reported, each "@ approx N.NNfps" of `log` in order.
std::vector<double> FrameRates(const std::string& log) {
    std::vector<double> rates;
    const std::string mark = "@ approx ";
    for (size_t at = log.find(mark); at != std::string::npos; at = log.find(mark, at + 1))
        rates.push_back(std::atof(log.c_str() + at + mark.size()));
    return rates;
}

// On a display whose refresh rate is not 60 Hz (scripts/wine-env.sh runs one
// at 144 Hz where it can), the game still steps 60 times a second, one
// present a step, as wine's own count of the presents says. Minimised, it
// presents nothing and does not spin; restored, it presents again.
TEST_P(WineGame, SixtyStepsASecondAtTheDisplaysRateNoneMinimised) {
    const std::string hz = Env("VREM_WINE_DISPLAY_HZ");
    if (hz.empty()) GTEST_SKIP() << "the display is Xvfb's, which reports 60 Hz";
    EXPECT_NE(Sh("xrandr").find(hz + ".00*"), std::string::npos) << Sh("xrandr");
    setup.env.push_back("WINEDEBUG=+fps");
    StartGame({"ld:data\\base", "ld:data\\kl"});
    ASSERT_TRUE(Window(Title(), 90).found)
        << "no window titled " << Title() << "; output: " << Log();
    // Each report covers about 1.5 s; the first ones hold the start-up.
    ASSERT_TRUE(WaitFor(40, [&] { return FrameRates(Log()).size() >= 3; })) << Log();
    const MachineTicks before = MachineTicks::Now();
    const size_t from = FrameRates(Log()).size();
    ASSERT_TRUE(WaitFor(20, [&] { return FrameRates(Log()).size() >= from + 2; })) << Log();
    const double idle = MachineTicks::Now().IdleSince(before);
    const std::vector<double> rates = FrameRates(Log());
    for (size_t i = from; i < from + 2; i++) {
        EXPECT_LE(rates[i], 62) << "presents a second on a " << hz << " Hz display";
        // Slower only where drawing 60 frames a second takes the whole
        // machine, as wine's Direct3D on software rendering can.
        EXPECT_TRUE(idle <= 0.1 || rates[i] >= 57)
            << rates[i] << " presents a second with " << idle * 100 << " % idle";
    }
    std::printf("%s at %s Hz under wine: %.1f, %.1f steps per second, machine %.0f %% idle\n",
                GetParam().exe, hz.c_str(), rates[from], rates[from + 1], idle * 100);

    ASSERT_EQ(Tool({"show", Title(), "minimize"}).exitCode, 0);
    std::this_thread::sleep_for(std::chrono::seconds(2));
    const size_t shown = FrameRates(Log()).size();
    const double cpu = ProcessCpuSeconds(game);
    std::this_thread::sleep_for(std::chrono::seconds(10));
    const double used = (ProcessCpuSeconds(game) - cpu) / 10;
    EXPECT_LE(FrameRates(Log()).size(), shown + 1) << "a minimised game presents";
    EXPECT_LT(used, 0.25) << "a minimised game spins";
    std::printf("%s minimised under wine: %.1f %% of one core\n", GetParam().exe, used * 100);
    ASSERT_EQ(Tool({"show", Title(), "restore"}).exitCode, 0);
    EXPECT_TRUE(WaitFor(15, [&] { return FrameRates(Log()).size() >= shown + 2; }))
        << "restored, the game does not present";
}

// At 150 % and 200 % display scaling the window opens at the physical size
// it has at 100 %, 1200 x 900 and 1600 x 1200 device pixels, with the zoom
// grown alike, and its picture is made of exact 6 x 6 and 8 x 8 blocks:
// nothing stretches it. Wine takes the scale from LogPixels.
TEST_P(WineGame, PixelExactAtDisplayScaling) {
    auto setDpi = [this](int dpi) {
        Wine({"reg", "add", "HKCU\\Control Panel\\Desktop", "/v", "LogPixels", "/t", "REG_DWORD",
              "/d", std::to_string(dpi), "/f"});
    };
    // The later cases run at 100 % whatever happens here.
    struct Restore {
        std::function<void()> undo;
        ~Restore() { undo(); }
    } restore{[&] { setDpi(96); }};
    const auto [screenW, screenH] = ScreenSize();
    const struct {
        int dpi, zoom, width, height;
    } cases[] = {{144, 6, 1200, 900}, {192, 8, 1600, 1200}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dpi);
        if (c.width + 32 > screenW || c.height + 80 > screenH) {
            std::printf("%d DPI skipped: the screen is %dx%d\n", c.dpi, screenW, screenH);
            continue;
        }
        setDpi(c.dpi);
        StartGame({"ld:data\\base", "ld:data\\kl"});
        WinWindow w = Window(Title(), 90);
        ASSERT_TRUE(w.found) << "no window titled " << Title() << "; output: " << Log();
        Shot shot;
        std::string why;
        ASSERT_TRUE(WaitForPicture(c.zoom, c.width, c.height, &shot, &w, &why)) << why;
        ExpectLevelPicture(shot, c.zoom);
        EndChild(game);
        game = -1;
        EXPECT_TRUE(WaitFor(20, [&] { return !Window(Title()).found; }));
    }
}

// Without parameters: the native box "Error" before any window, and a clean end.
TEST_P(WineGame, WithoutParametersShowsTheErrorBoxAndExitsZero) {
    StartGame({});
    ToolAnswer box = Tool({"box", "Error", "--timeout", "60"});
    ASSERT_EQ(box.exitCode, 0) << box.err << "; output: " << Log();
    EXPECT_EQ(box.All("text"), std::vector<std::string>{"No parameters parsed."});
    EXPECT_EQ(box.All("button"), std::vector<std::string>{"OK default focus"});
    EXPECT_FALSE(Window(Title()).found) << "a game window is open";
    ASSERT_EQ(Tool({"box", "Error", "--press", "OK"}).exitCode, 0);
    EXPECT_EQ(GameExit(20), 0) << "output: " << Log();
}

// The address of the global `symbol` in `exe` relative to its image base,
// from its symbol table; 0 when it cannot be read.
uint64_t SymbolRva(const std::string& exe, const std::string& symbol) {
    std::istringstream symbols(Sh("x86_64-w64-mingw32-nm '" + exe + "'"));
    uint64_t address = 0;
    for (std::string line; std::getline(symbols, line);) {
        std::istringstream fields(line);
        std::string value, kind, name;
        if (fields >> value >> kind >> name && name == symbol && (kind == "B" || kind == "D"))
            address = std::stoull(value, nullptr, 16);
    }
    const std::string header = Sh("x86_64-w64-mingw32-objdump -p '" + exe + "'");
    const size_t at = header.find("ImageBase");
    if (address == 0 || at == std::string::npos) return 0;
    const uint64_t base =
        std::stoull(header.substr(header.find_first_of("0123456789abcdef", at + 9)), nullptr, 16);
    return address > base ? address - base : 0;
}

// A fault in the game's own code, made by pointing the level's collision
// cells at an address nothing is mapped at while the game runs: the native
// box with an empty title names the line, the fault and our source file, and
// the program ends with exit code 0 once it is answered.
TEST_P(WineGame, FaultShowsTheReportBoxAndExitsZero) {
    // Body starts with its CollisionMask: width and height (32 bits each),
    // then the cells' shared pointer, whose first 8 bytes are the address.
    const uint64_t body = SymbolRva(Exe(), "LevelBody");
    ASSERT_NE(body, 0u) << "no LevelBody in " << Exe();
    StartGame({"ld:data\\base", "ld:data\\kl"});
    ASSERT_TRUE(Window(Title(), 90).found)
        << "no window titled " << Title() << "; output: " << Log();
    Shot shot;
    WinWindow w;
    std::string why;
    ASSERT_TRUE(WaitForPicture(4, 800, 600, &shot, &w, &why)) << why << "; output: " << Log();

    ToolAnswer size = Tool({"peek", GetParam().exe, std::to_string(body)});
    ASSERT_EQ(size.exitCode, 0) << size.err;
    const uint64_t sizes = std::stoull(size.Get("value"), nullptr, 16);
    EXPECT_GT(sizes & 0xFFFFFFFF, 0u) << "not the level's mask";
    EXPECT_GT(sizes >> 32, 0u) << "not the level's mask";
    ToolAnswer poke = Tool({"poke", GetParam().exe, std::to_string(body + 8), "0x10"});
    ASSERT_EQ(poke.exitCode, 0) << poke.err;
    EXPECT_NE(std::stoull(poke.Get("value"), nullptr, 16), 0u) << "the level had no cells";

    ToolAnswer box = Tool({"box", "", "--timeout", "30"});
    ASSERT_EQ(box.exitCode, 0) << box.err << "; output: " << Log();
    EXPECT_EQ(box.All("button"), std::vector<std::string>{"OK default focus"});
    ASSERT_EQ(box.All("text").size(), 1u);
    // wintool doubles backslashes.
    const std::string text = UndoubledBackslashes(box.Get("text"));
    int lineNumber = 0;
    std::string file;
    ASSERT_TRUE(ParseFaultText(text, &lineNumber, &file)) << text;
    // The file is one of the program's sources, and the line one of it.
    for (char& c : file)
        if (c == '\\') c = '/';
    const fs::path source = fs::path(VREM_TEST_SOURCE_DIR) / ".." / "src" / file.substr(1);
    ASSERT_TRUE(fs::is_regular_file(source)) << text;
    std::istringstream lines(ReadFileBytes(source.string()));
    std::string line;
    for (int n = lineNumber; n > 0 && std::getline(lines, line);) n--;
    EXPECT_TRUE(lines) << text << ": past the end of the file";
    EXPECT_NE(line.find_first_not_of(" \t"), std::string::npos) << text << ": a blank line";

    ASSERT_EQ(Tool({"box", "", "--press", "OK"}).exitCode, 0);
    EXPECT_EQ(GameExit(20), 0) << "output: " << Log();
}

std::string GameName(const ::testing::TestParamInfo<Game>& info) {
    std::string name = info.param.exe;
    return name.substr(0, name.find('.'));
}

INSTANTIATE_TEST_SUITE_P(Programs, WineGame,
                         ::testing::Values(Game{"vrem_dx9.exe", "Vrem! b380, v56"},
                                           Game{"vrem_gl.exe", "Vrem! b82, v56"}),
                         GameName);

// The launcher, answered as a player would, with stand-ins for the game
// programs that note how they were started and stay until released.
class WineLauncher : public WineTest {
  protected:
    TempDir dir;

    void TearDown() override {
        // Stand-ins run in sessions of their own; they end when released.
        WriteFile(dir.path + "/release", "");
        WaitFor(10, [&] { return Count("start ") == Count("end "); });
    }
    size_t Count(const std::string& key) const {
        std::istringstream in(ReadFileBytes(dir.path + "/started.log"));
        size_t n = 0;
        for (std::string line; std::getline(in, line);) n += line.rfind(key, 0) == 0;
        return n;
    }
    // The lines of the log that begin with `key`, without it.
    std::vector<std::string> Logged(const std::string& key) const {
        std::istringstream in(ReadFileBytes(dir.path + "/started.log"));
        std::vector<std::string> out;
        for (std::string line; std::getline(in, line);)
            if (line.rfind(key + " ", 0) == 0) out.push_back(line.substr(key.size() + 1));
        return out;
    }
};

struct Answer {
    const char* how;     // "Return" presses the default button, else the named one
    const char* program; // what must start
};

TEST_F(WineLauncher, AnswersStartTheGameInTheLaunchersFolder) {
    const Answer answers[] = {{"Return", "vrem_dx9.exe"}, {"No", "vrem_gl.exe"}};
    fs::create_directories(dir.path + "/bin");
    fs::create_directories(dir.path + "/data/base");
    fs::create_directories(dir.path + "/data/kl");
    fs::copy_file(setup.install + "/launcher.exe", dir.path + "/launcher.exe");
    for (const char* name : {"vrem_dx9.exe", "vrem_gl.exe"})
        fs::copy_file(setup.tools + "/standin.exe", dir.path + "/bin/" + name);

    for (const Answer& answer : answers) {
        SCOPED_TRACE(answer.how);
        fs::remove(dir.path + "/started.log");
        fs::remove(dir.path + "/release");
        pid_t launcher = StartWine({dir.path + "/launcher.exe"}, dir.path);
        ToolAnswer box = Tool({"box", "OpenGL", "--timeout", "60"});
        ASSERT_EQ(box.exitCode, 0) << box.err;
        EXPECT_EQ(box.All("text"),
                  std::vector<std::string>{"Do you wish to start KL in DirectX-Mode?"});
        EXPECT_EQ(box.All("button"), (std::vector<std::string>{"Yes default focus", "No"}));
        EXPECT_FALSE(box.Has("icon"));
        if (std::string(answer.how) == "Return") {
            Keys(XWindow("OpenGL"), {"Return"});
        } else {
            ASSERT_EQ(Tool({"box", "OpenGL", "--press", answer.how}).exitCode, 0);
        }
        // The launcher ends while the game it started still runs.
        EXPECT_EQ(WaitChild(launcher, 20), 0);
        ASSERT_TRUE(WaitFor(20, [&] { return Count("start ") > 0; })) << "nothing started";
        EXPECT_EQ(Count("end "), 0u);
        const std::string folder = WinePath(dir.path);
        EXPECT_EQ(Logged("cmdline"),
                  std::vector<std::string>{"\"bin\\" + std::string(answer.program) +
                                           "\" ld:data\\base ld:data\\kl"});
        EXPECT_EQ(Logged("prog"), std::vector<std::string>{folder + "\\bin\\" + answer.program});
        EXPECT_EQ(Logged("arg"), (std::vector<std::string>{"ld:data\\base", "ld:data\\kl"}));
        EXPECT_EQ(Logged("cwd"), std::vector<std::string>{folder});
        WriteFile(dir.path + "/release", "");
        EXPECT_TRUE(WaitFor(10, [&] { return Count("end ") == 1; }));
        EXPECT_EQ(Count("start "), 1u) << "more than one program started";
    }
}

} // namespace
