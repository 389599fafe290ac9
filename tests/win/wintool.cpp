// Looks at the windows of other programs and works them, as a user would,
// from a process of its own: the end-to-end tests run it under wine beside
// the game programs. Prints plain lines; exit code 0 on success, 1 when what
// was asked for was not found in time, 2 for a bad command line.
//   wintool box TITLE [--press LABEL] [--timeout S]
//       waits for a dialog box titled TITLE (may be ""), prints its texts,
//       its icon if it shows one, and its buttons, then presses the button
//       LABEL if asked
//   wintool style TITLE [--timeout S]
//       style bits, state and places of the top-level window titled TITLE
//   wintool menu EXE [--timeout S]
//       waits for a popup menu of the running program EXE and prints the
//       items of its open popup menus, submenus indented
//   wintool hold
//       has wine start its desktop process if it is not running, prints
//       "ready" and waits until it is killed; while it runs, wine keeps the
//       desktop process, which it would otherwise end and start again, slowly
//   wintool show TITLE minimize|restore [--timeout S]
//       minimises the top-level window titled TITLE, or restores it, as its
//       title bar's buttons and the taskbar do
//   wintool peek EXE RVA
//   wintool poke EXE RVA VALUE
//       reads the 64 bits at RVA in the running program EXE (relative to
//       where its image is loaded); poke then writes VALUE there
#include <windows.h>

#include <psapi.h>
#include <tlhelp32.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Ends the program with exit code 2 after saying what is wrong.
[[noreturn]] void Usage(const char* why) {
    std::fprintf(stderr, "wintool: %s\n", why);
    std::exit(2);
}

// Text of a window (a caption or a control's label).
std::string TextOf(HWND hwnd) {
    char text[4096] = {};
    GetWindowTextA(hwnd, text, sizeof text);
    return text;
}

// Class name of a window.
std::string ClassOf(HWND hwnd) {
    char name[256] = {};
    GetClassNameA(hwnd, name, sizeof name);
    return name;
}

// Text written on one line: line breaks, tabs and backslashes escaped.
std::string OneLine(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else if (c == '\t')
            out += "\\t";
        else if (c == '\\')
            out += "\\\\";
        else
            out += c;
    }
    return out;
}

// A label without its mnemonic marks ("&Yes" is "Yes").
std::string Plain(const std::string& label) {
    std::string out;
    for (size_t i = 0; i < label.size(); i++) {
        if (label[i] == '&' && i + 1 < label.size()) i++;
        out += label[i];
    }
    return out;
}

struct Search {
    const char* className; // null: any
    const char* title;     // null: any
    DWORD pid;             // 0: any
    std::vector<HWND> found;
};

// Collects the visible top-level windows that match the search.
BOOL CALLBACK CollectWindow(HWND hwnd, LPARAM param) {
    auto* s = reinterpret_cast<Search*>(param);
    if (!IsWindowVisible(hwnd)) return TRUE;
    if (s->className && ClassOf(hwnd) != s->className) return TRUE;
    if (s->title && TextOf(hwnd) != s->title) return TRUE;
    DWORD pid = 0;
    GetWindowThreadProcessId(hwnd, &pid);
    if (s->pid && pid != s->pid) return TRUE;
    s->found.push_back(hwnd);
    return TRUE;
}

// Visible top-level windows of the class and title (null: any) of the
// process `pid` (0: any), waiting up to `seconds` for the first; empty when
// none showed.
std::vector<HWND> WaitForWindows(const char* className, const char* title, DWORD pid,
                                 double seconds) {
    const ULONGLONG end = GetTickCount64() + static_cast<ULONGLONG>(seconds * 1000);
    for (;;) {
        Search s{className, title, pid, {}};
        EnumWindows(CollectWindow, reinterpret_cast<LPARAM>(&s));
        if (!s.found.empty() || GetTickCount64() >= end) return s.found;
        Sleep(50);
    }
}

// Collects the child windows of a dialog in their order.
BOOL CALLBACK CollectChild(HWND hwnd, LPARAM param) {
    reinterpret_cast<std::vector<HWND>*>(param)->push_back(hwnd);
    return TRUE;
}

// Prints the dialog's texts and buttons, marking the one drawn as the
// default and the one with the keyboard focus (which Return presses);
// presses `press` when not empty. False when that button is missing.
bool Box(HWND dialog, const std::string& press) {
    std::printf("title %s\n", OneLine(TextOf(dialog)).c_str());
    std::vector<HWND> children;
    EnumChildWindows(dialog, CollectChild, reinterpret_cast<LPARAM>(&children));
    GUITHREADINFO gui{};
    gui.cbSize = sizeof gui;
    GetGUIThreadInfo(GetWindowThreadProcessId(dialog, nullptr), &gui);
    HWND pressed = nullptr;
    for (HWND child : children) {
        const std::string kind = ClassOf(child);
        const LONG style = GetWindowLongA(child, GWL_STYLE);
        if (_stricmp(kind.c_str(), "Static") == 0) {
            // The icon is a static control too, without text.
            if ((style & SS_TYPEMASK) == SS_ICON) {
                if ((style & WS_VISIBLE) && SendMessageA(child, STM_GETICON, 0, 0))
                    std::printf("icon\n");
            } else if (!TextOf(child).empty()) {
                std::printf("text %s\n", OneLine(TextOf(child)).c_str());
            }
        } else if (_stricmp(kind.c_str(), "Button") == 0 && (style & WS_VISIBLE)) {
            const std::string label = Plain(TextOf(child));
            std::printf("button %s%s%s\n", OneLine(label).c_str(),
                        (style & BS_TYPEMASK) == BS_DEFPUSHBUTTON ? " default" : "",
                        gui.hwndFocus == child ? " focus" : "");
            if (label == press) pressed = child;
        }
    }
    std::fflush(stdout);
    if (press.empty()) return true;
    if (!pressed) {
        std::fprintf(stderr, "wintool: no button %s\n", press.c_str());
        return false;
    }
    // A click as the mouse gives it; the box ends its modal loop with that answer.
    PostMessageA(pressed, BM_CLICK, 0, 0);
    std::printf("pressed %s\n", press.c_str());
    return true;
}

// Prints the style bits, the maximised state, the inner size and the screen
// places of the window and of its inner area.
void Style(HWND hwnd) {
    RECT outer{}, inner{};
    GetWindowRect(hwnd, &outer);
    GetClientRect(hwnd, &inner);
    POINT origin{0, 0};
    ClientToScreen(hwnd, &origin);
    std::printf("style 0x%08lX\n", static_cast<unsigned long>(GetWindowLongA(hwnd, GWL_STYLE)));
    std::printf("exstyle 0x%08lX\n", static_cast<unsigned long>(GetWindowLongA(hwnd, GWL_EXSTYLE)));
    std::printf("zoomed %d\n", IsZoomed(hwnd) ? 1 : 0);
    std::printf("window %ld %ld %ld %ld\n", outer.left, outer.top, outer.right - outer.left,
                outer.bottom - outer.top);
    std::printf("inner %ld %ld %ld %ld\n", origin.x, origin.y, inner.right, inner.bottom);
    std::printf("foreground %d\n", GetForegroundWindow() == hwnd ? 1 : 0);
}

// The process id of the one running program whose file is named `exe`; 0
// when there is none or more than one.
DWORD ProcessOf(const char* exe) {
    HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snap == INVALID_HANDLE_VALUE) return 0;
    PROCESSENTRY32 entry{};
    entry.dwSize = sizeof entry;
    DWORD pid = 0;
    int matches = 0;
    for (BOOL more = Process32First(snap, &entry); more; more = Process32Next(snap, &entry)) {
        if (_stricmp(entry.szExeFile, exe) == 0) {
            pid = entry.th32ProcessID;
            matches++;
        }
    }
    CloseHandle(snap);
    return matches == 1 ? pid : 0;
}

// Prints the 64 bits at `rva` in the program `exe` (relative to where its
// image is loaded), then writes `value` there unless it is null. False when
// that fails.
bool PeekPoke(const char* exe, uint64_t rva, const uint64_t* value) {
    const DWORD pid = ProcessOf(exe);
    if (!pid) {
        std::fprintf(stderr, "wintool: no single running %s\n", exe);
        return false;
    }
    HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ | PROCESS_VM_WRITE |
                                     PROCESS_VM_OPERATION,
                                 FALSE, pid);
    if (!process) {
        std::fprintf(stderr, "wintool: cannot open %s\n", exe);
        return false;
    }
    // The first module is the program's own image.
    HMODULE image = nullptr;
    DWORD needed = 0;
    bool ok = EnumProcessModules(process, &image, sizeof image, &needed) && image;
    uint64_t old = 0;
    SIZE_T done = 0;
    void* at = reinterpret_cast<char*>(image) + rva;
    ok = ok && ReadProcessMemory(process, at, &old, sizeof old, &done) && done == sizeof old;
    if (value)
        ok = ok && WriteProcessMemory(process, at, value, sizeof *value, &done) &&
             done == sizeof *value;
    CloseHandle(process);
    if (!ok) {
        std::fprintf(stderr, "wintool: cannot reach the memory of %s\n", exe);
        return false;
    }
    std::printf("base 0x%llx\nvalue 0x%llx\n",
                static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(image)),
                static_cast<unsigned long long>(old));
    return true;
}

// The load address of the module with the file name `name` in `process`;
// null when it is not loaded there.
HMODULE RemoteModule(HANDLE process, const char* name) {
    HMODULE modules[512];
    DWORD needed = 0;
    if (!EnumProcessModules(process, modules, sizeof modules, &needed)) return nullptr;
    const DWORD count = needed / sizeof(HMODULE);
    for (DWORD i = 0; i < count && i < 512; i++) {
        char file[MAX_PATH] = {};
        if (GetModuleBaseNameA(process, modules[i], file, sizeof file) && _stricmp(file, name) == 0)
            return modules[i];
    }
    return nullptr;
}

// Where `function` of this process's module `local` lies in the same module
// loaded at `remote` in another process.
uintptr_t Relocated(HMODULE local, HMODULE remote, FARPROC function) {
    return reinterpret_cast<uintptr_t>(remote) + reinterpret_cast<uintptr_t>(function) -
           reinterpret_cast<uintptr_t>(local);
}

// Runs the routine at `routine` with `param` on a new thread in `process`
// and waits for it (at most 20 s); its exit code, or -1.
int64_t RunRemote(HANDLE process, uintptr_t routine, const void* param) {
    HANDLE thread =
        CreateRemoteThread(process, nullptr, 0, reinterpret_cast<LPTHREAD_START_ROUTINE>(routine),
                           const_cast<void*>(param), 0, nullptr);
    if (!thread) return -1;
    DWORD code = 0;
    const bool ended =
        WaitForSingleObject(thread, 20000) == WAIT_OBJECT_0 && GetExitCodeThread(thread, &code);
    CloseHandle(thread);
    return ended ? int64_t{code} : -1;
}

// Loads menuprobe.dll (beside this program) into `process`, has it write the
// open menus to the file `outPath` and unloads it; false when any step fails.
bool ProbeMenusIn(HANDLE process, const std::string& outPath) {
    char self[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, self, sizeof self);
    std::string probePath = self;
    probePath = probePath.substr(0, probePath.find_last_of("\\/") + 1) + "menuprobe.dll";
    HMODULE probe = LoadLibraryA(probePath.c_str());
    HMODULE kernel = GetModuleHandleA("kernel32.dll");
    HMODULE remoteKernel = RemoteModule(process, "kernel32.dll");
    if (!probe || !kernel || !remoteKernel || probePath.size() >= 2048 || outPath.size() >= 2048)
        return false;
    // Both paths, for the other process to read.
    std::vector<char> texts(4096, '\0');
    probePath.copy(texts.data(), probePath.size());
    outPath.copy(texts.data() + 2048, outPath.size());
    char* remoteTexts = static_cast<char*>(
        VirtualAllocEx(process, nullptr, texts.size(), MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
    if (!remoteTexts) return false;
    // The thread's exit code holds only half of the module's address; the
    // module list tells whether it loaded.
    bool ok =
        WriteProcessMemory(process, remoteTexts, texts.data(), texts.size(), nullptr) &&
        RunRemote(process, Relocated(kernel, remoteKernel, GetProcAddress(kernel, "LoadLibraryA")),
                  remoteTexts) >= 0;
    HMODULE remoteProbe = ok ? RemoteModule(process, "menuprobe.dll") : nullptr;
    ok = remoteProbe &&
         RunRemote(process, Relocated(probe, remoteProbe, GetProcAddress(probe, "ProbeMenus")),
                   remoteTexts + 2048) == 0;
    if (remoteProbe)
        RunRemote(process, Relocated(kernel, remoteKernel, GetProcAddress(kernel, "FreeLibrary")),
                  remoteProbe);
    VirtualFreeEx(process, remoteTexts, 0, MEM_RELEASE);
    return ok;
}

// Waits for a popup menu of the program `exe` and prints what the probe
// reads of its open menus; false when there is none or it cannot be read.
bool Menu(const char* exe, double seconds) {
    const DWORD pid = ProcessOf(exe);
    if (!pid || WaitForWindows("#32768", nullptr, pid, seconds).empty()) {
        std::fprintf(stderr, "wintool: no popup menu of %s\n", exe);
        return false;
    }
    HANDLE process = OpenProcess(PROCESS_CREATE_THREAD | PROCESS_QUERY_INFORMATION |
                                     PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE,
                                 FALSE, pid);
    if (!process) {
        std::fprintf(stderr, "wintool: cannot open %s\n", exe);
        return false;
    }
    char temp[MAX_PATH] = {};
    GetTempPathA(sizeof temp, temp);
    const std::string outPath = std::string(temp) + "wintool-menu-" + std::to_string(pid) + ".txt";
    DeleteFileA(outPath.c_str());
    const bool ok = ProbeMenusIn(process, outPath);
    CloseHandle(process);
    std::string text;
    if (FILE* f = std::fopen(outPath.c_str(), "rb")) {
        char buffer[4096];
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) text.append(buffer, n);
        std::fclose(f);
    }
    DeleteFileA(outPath.c_str());
    if (!ok) {
        std::fprintf(stderr, "wintool: the menus of %s cannot be read\n", exe);
        return false;
    }
    std::fputs(text.c_str(), stdout);
    return true;
}

// A number written in decimal or with 0x in hexadecimal; ends the program
// when it is not one.
uint64_t Number(const char* text) {
    char* end = nullptr;
    const unsigned long long n = std::strtoull(text, &end, 0);
    if (!*text || *end) Usage("not a number");
    return n;
}

struct Options {
    std::vector<std::string> words; // what is not an option
    std::string press;
    double timeout = 10;
};

// Splits the words after the command into options and the rest.
Options ParseOptions(int argc, char** argv) {
    Options o;
    for (int i = 2; i < argc; i++) {
        const std::string a = argv[i];
        if ((a == "--press" || a == "--timeout") && i + 1 < argc) {
            if (a == "--press")
                o.press = argv[++i];
            else
                o.timeout = std::atof(argv[++i]);
        } else {
            o.words.push_back(a);
        }
    }
    return o;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) Usage("usage: wintool box|style|show|menu|hold|peek|poke ...");
    const std::string command = argv[1];
    const Options o = ParseOptions(argc, argv);
    if (command == "box") {
        if (o.words.size() != 1) Usage("usage: wintool box TITLE [--press LABEL] [--timeout S]");
        std::vector<HWND> boxes = WaitForWindows("#32770", o.words[0].c_str(), 0, o.timeout);
        if (boxes.size() != 1) {
            std::fprintf(stderr, "wintool: %zu boxes titled \"%s\"\n", boxes.size(),
                         o.words[0].c_str());
            return 1;
        }
        return Box(boxes[0], o.press) ? 0 : 1;
    }
    if (command == "style") {
        if (o.words.size() != 1) Usage("usage: wintool style TITLE [--timeout S]");
        std::vector<HWND> windows = WaitForWindows(nullptr, o.words[0].c_str(), 0, o.timeout);
        if (windows.size() != 1) {
            std::fprintf(stderr, "wintool: %zu windows titled \"%s\"\n", windows.size(),
                         o.words[0].c_str());
            return 1;
        }
        Style(windows[0]);
        return 0;
    }
    if (command == "show") {
        if (o.words.size() != 2 || (o.words[1] != "minimize" && o.words[1] != "restore"))
            Usage("usage: wintool show TITLE minimize|restore [--timeout S]");
        std::vector<HWND> windows = WaitForWindows(nullptr, o.words[0].c_str(), 0, o.timeout);
        if (windows.size() != 1) {
            std::fprintf(stderr, "wintool: %zu windows titled \"%s\"\n", windows.size(),
                         o.words[0].c_str());
            return 1;
        }
        ShowWindow(windows[0], o.words[1] == "minimize" ? SW_MINIMIZE : SW_RESTORE);
        return 0;
    }
    if (command == "menu") {
        if (o.words.size() != 1) Usage("usage: wintool menu EXE [--timeout S]");
        return Menu(o.words[0].c_str(), o.timeout) ? 0 : 1;
    }
    if (command == "hold") {
        GetDesktopWindow();
        std::printf("ready\n");
        std::fflush(stdout);
        for (;;) Sleep(INFINITE);
    }
    if (command == "peek") {
        if (argc != 4) Usage("usage: wintool peek EXE RVA");
        return PeekPoke(argv[2], Number(argv[3]), nullptr) ? 0 : 1;
    }
    if (command == "poke") {
        if (argc != 5) Usage("usage: wintool poke EXE RVA VALUE");
        const uint64_t value = Number(argv[4]);
        return PeekPoke(argv[2], Number(argv[3]), &value) ? 0 : 1;
    }
    Usage("unknown command");
}
