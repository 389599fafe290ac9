// Loaded into a running program by wintool to read its open popup menus:
// menus belong to the process that made them, and wine lets no other
// process read their items.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Text written on one line: line breaks, tabs and backslashes escaped.
std::string OneLine(const char* text) {
    std::string out;
    for (const char* c = text; *c; c++) {
        if (*c == '\n')
            out += "\\n";
        else if (*c == '\r')
            out += "\\r";
        else if (*c == '\t')
            out += "\\t";
        else if (*c == '\\')
            out += "\\\\";
        else
            out += *c;
    }
    return out;
}

// Appends the items of `menu` to `out`, each on a line indented by `depth`,
// the items of a submenu below it. False when the menu cannot be read.
bool DumpMenu(HMENU menu, int depth, std::string* out) {
    const int count = GetMenuItemCount(menu);
    if (count < 0) return false;
    for (int i = 0; i < count; i++) {
        char text[512] = {};
        MENUITEMINFOA item{};
        item.cbSize = sizeof item;
        item.fMask = MIIM_FTYPE | MIIM_ID | MIIM_STATE | MIIM_STRING | MIIM_SUBMENU;
        item.dwTypeData = text;
        item.cch = sizeof text - 1;
        if (!GetMenuItemInfoA(menu, static_cast<UINT>(i), TRUE, &item)) return false;
        *out += std::string(2 * static_cast<size_t>(depth), ' ');
        if (item.fType & MFT_SEPARATOR) {
            *out += "separator\n";
            continue;
        }
        *out += "item " + OneLine(text);
        *out += item.hSubMenu ? " submenu" : " id " + std::to_string(item.wID);
        if (item.fState & MFS_CHECKED) *out += " checked";
        if (item.fState & MFS_DISABLED) *out += " disabled";
        *out += "\n";
        if (item.hSubMenu && !DumpMenu(item.hSubMenu, depth + 1, out)) return false;
    }
    return true;
}

// Collects this process's visible popup menu windows, topmost first.
BOOL CALLBACK CollectPopup(HWND hwnd, LPARAM param) {
    char name[64] = {};
    DWORD pid = 0;
    GetWindowThreadProcessId(hwnd, &pid);
    if (pid == GetCurrentProcessId() && IsWindowVisible(hwnd) &&
        GetClassNameA(hwnd, name, sizeof name) && std::string(name) == "#32768")
        reinterpret_cast<std::vector<HWND>*>(param)->push_back(hwnd);
    return TRUE;
}

} // namespace

// Run on a thread of its own: writes "popup", the screen place of its
// top-left corner and the items of each open popup menu, the one opened
// last first, to the file named by `outPath`; 0 on success, 1 when there is
// no open menu or it cannot be read.
extern "C" __declspec(dllexport) DWORD WINAPI ProbeMenus(LPVOID outPath) {
    std::vector<HWND> popups;
    EnumWindows(CollectPopup, reinterpret_cast<LPARAM>(&popups));
    std::string out;
    for (HWND popup : popups) {
        // The thread that shows the menu answers from inside its modal loop.
        HMENU menu = reinterpret_cast<HMENU>(SendMessageA(popup, MN_GETHMENU, 0, 0));
        RECT place{};
        GetWindowRect(popup, &place);
        out += "popup " + std::to_string(place.left) + " " + std::to_string(place.top) + "\n";
        if (!menu || !DumpMenu(menu, 1, &out)) return 1;
    }
    FILE* f = std::fopen(static_cast<const char*>(outPath), "wb");
    if (!f) return 1;
    const bool written = std::fwrite(out.data(), 1, out.size(), f) == out.size();
    return std::fclose(f) == 0 && written && !popups.empty() ? 0 : 1;
}
