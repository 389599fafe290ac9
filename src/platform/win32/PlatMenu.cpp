// Popup menus as native Win32 popup menus: submenus, items with their key
// hints after a tab, separators, shown modally by TrackPopupMenu.
#include "PlatformWindow.h"
#include "sdl/PlatWindowInternal.h"
#include "win32/PlatWin32.h"

#include <map>
#include <vector>
#include <windows.h>

namespace {

struct Menu {
    HMENU root = nullptr;
    std::vector<HMENU> building; // submenus open for adding, innermost last
};

std::map<int, Menu> Menus;

// Item identifiers are command + 1: TrackPopupMenu answers 0 for "nothing
// chosen", and command 0 is a real one (Exit).
constexpr UINT_PTR IdOffset = 1;

// The menu that items are added to now, or null when the menu does not exist.
HMENU BuildingMenu(int menu) {
    auto it = Menus.find(menu);
    if (it == Menus.end()) return nullptr;
    return it->second.building.empty() ? it->second.root : it->second.building.back();
}

// Destroys a menu and, with it, its submenus.
void Destroy(Menu& m) {
    if (m.root) DestroyMenu(m.root);
    m = Menu{};
}

} // namespace

void PlatMenuCreate(int menu) {
    auto it = Menus.find(menu);
    if (it != Menus.end()) Destroy(it->second);
    Menus[menu].root = CreatePopupMenu();
}

// The submenu joins its parent now and takes the items added until it closes.
void PlatMenuOpenSubmenu(int menu, const std::string& text) {
    HMENU parent = BuildingMenu(menu);
    if (!parent) return;
    HMENU sub = CreatePopupMenu();
    AppendMenuA(parent, MF_POPUP | MF_STRING, reinterpret_cast<UINT_PTR>(sub), text.c_str());
    Menus[menu].building.push_back(sub);
}

void PlatMenuCloseSubmenu(int menu) {
    auto it = Menus.find(menu);
    if (it != Menus.end() && !it->second.building.empty()) it->second.building.pop_back();
}

void PlatMenuAddItem(int menu, int command, const std::string& text) {
    if (HMENU m = BuildingMenu(menu))
        AppendMenuA(m, MF_STRING, static_cast<UINT_PTR>(command) + IdOffset, text.c_str());
}

void PlatMenuAddSeparator(int menu) {
    if (HMENU m = BuildingMenu(menu)) AppendMenuA(m, MF_SEPARATOR, 0, nullptr);
}

// Brings the window to the foreground, runs the menu's modal loop (either
// mouse button works) and posts the chosen command.
void PlatMenuShow(int menu, int window, int screenX, int screenY) {
    auto it = Menus.find(menu);
    HWND hwnd = PlatWin32Handle(PlatSdlWindow(window));
    if (it == Menus.end() || !it->second.root || !hwnd) return;
    SetForegroundWindow(hwnd);
    const UINT_PTR chosen = static_cast<UINT_PTR>(TrackPopupMenu(
        it->second.root,
        TPM_LEFTALIGN | TPM_TOPALIGN | TPM_RIGHTBUTTON | TPM_RETURNCMD | TPM_NONOTIFY, screenX,
        screenY, 0, hwnd, nullptr));
    // The menu's own loop leaves a message behind so the window sees it ended.
    PostMessageA(hwnd, WM_NULL, 0, 0);
    if (chosen < IdOffset) return;
    PlatEvent event;
    event.kind = PlatEventMenuCommand;
    event.window = window;
    event.number = static_cast<int32_t>(chosen - IdOffset);
    PlatPostEvent(event);
}

void PlatMenusEnd() {
    for (auto& entry : Menus) Destroy(entry.second);
    Menus.clear();
}
