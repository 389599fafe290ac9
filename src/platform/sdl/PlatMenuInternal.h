// Popup menu records shared by the menu's files; platform only.
#pragma once
#include <SDL.h>
#include <map>
#include <string>
#include <vector>

// Kept apart from every other name of the program.
namespace platmenu {

enum EntryKind { EntryItem, EntrySubmenu, EntrySeparator };

struct MenuEntry {
    int kind = EntryItem;
    std::string text, hint; // hint: the part after the tab, shown right-aligned
    int command = 0;
    int child = 0; // list index of a submenu
};

struct MenuList {
    std::vector<MenuEntry> entries;
};

struct Menu {
    std::vector<MenuList> lists{1}; // list 0 is the menu itself
    std::vector<int> building{0};   // submenus open for adding, innermost last
};

// One shown list: its window and where its entries lie.
struct Level {
    int list = 0;
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Rect rect{}; // screen coordinates
    std::vector<int> entryY;
    std::vector<SDL_Texture*> textTextures, hintTextures;
    int hover = -1;
    bool dirty = true;
};

constexpr int ItemHeight = 22;
constexpr int SeparatorHeight = 9;
constexpr int FramePad = 3; // border plus inner space above the first entry
constexpr int TextLeft = 26;
constexpr int HintGap = 32;
constexpr int ArrowArea = 22;
constexpr int MinWidth = 120;

struct MenuSession {
    const Menu* menu = nullptr;
    int ownerWindow = 0;
    std::vector<Level> levels;
    SDL_Rect bounds{}; // usable screen area
    bool done = false;
    bool chosen = false;
    int command = 0;
    bool pressedInside = false; // a button went down on the menu since it opened
};

extern std::map<int, Menu> Menus;

// Opens a window for list `list` with its top-left near (x, y), kept on the
// screen; `flipLeftOf` is where it goes instead when it does not fit on the
// right. False when no window can be made.
bool MenuOpenLevel(MenuSession& s, int list, int x, int y, int flipLeftOf);
// Closes the levels deeper than `keep` (keep = -1 closes all).
void MenuCloseLevelsAfter(MenuSession& s, int keep);
const MenuEntry& MenuEntryOf(const MenuSession& s, const Level& level, int index);
int MenuEntryCount(const MenuSession& s, const Level& level);
// Draws one level: frame, highlight, texts, right-aligned hints, arrows, separators.
void MenuDrawLevel(const MenuSession& s, Level& level);

} // namespace platmenu
