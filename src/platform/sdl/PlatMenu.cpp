// Popup menus: a stack of borderless popup windows drawn with SDL's software
// renderer and SDL2_ttf, worked by either mouse button and by the keyboard.
#include "PlatformWindow.h"
#include "sdl/PlatMenuInternal.h"
#include "sdl/PlatMenuText.h"
#include "sdl/PlatWindowInternal.h"

#include <map>
#include <vector>

using namespace platmenu;

std::map<int, Menu> platmenu::Menus;

void PlatMenuCreate(int menu) {
    Menus[menu] = Menu{};
}

// The list items are added to now, or null when the menu does not exist.
static MenuList* BuildingList(int menu, Menu** owner = nullptr) {
    auto it = Menus.find(menu);
    if (it == Menus.end()) return nullptr;
    if (owner) *owner = &it->second;
    return &it->second.lists[static_cast<size_t>(it->second.building.back())];
}

void PlatMenuOpenSubmenu(int menu, const std::string& text) {
    Menu* m = nullptr;
    if (!BuildingList(menu, &m)) return;
    MenuEntry entry;
    entry.kind = EntrySubmenu;
    entry.text = text;
    entry.child = static_cast<int>(m->lists.size());
    m->lists[static_cast<size_t>(m->building.back())].entries.push_back(entry);
    m->lists.emplace_back();
    m->building.push_back(entry.child);
}

void PlatMenuCloseSubmenu(int menu) {
    auto it = Menus.find(menu);
    if (it != Menus.end() && it->second.building.size() > 1) it->second.building.pop_back();
}

void PlatMenuAddItem(int menu, int command, const std::string& text) {
    MenuList* list = BuildingList(menu);
    if (!list) return;
    MenuEntry entry;
    entry.command = command;
    size_t tab = text.find('\t');
    entry.text = text.substr(0, tab);
    if (tab != std::string::npos) entry.hint = text.substr(tab + 1);
    list->entries.push_back(entry);
}

void PlatMenuAddSeparator(int menu) {
    MenuList* list = BuildingList(menu);
    if (!list) return;
    MenuEntry entry;
    entry.kind = EntrySeparator;
    list->entries.push_back(entry);
}

// Highlights entry `index` of level `depth` and shows its submenu, if it has
// one, instead of any deeper level open before.
static void Hover(MenuSession& s, int depth, int index, bool openSubmenu) {
    Level& level = s.levels[static_cast<size_t>(depth)];
    if (index >= 0 && MenuEntryOf(s, level, index).kind == EntrySeparator) index = -1;
    bool childOpen = static_cast<int>(s.levels.size()) > depth + 1;
    // The pointer on a gap or on the entry of the open submenu keeps that submenu.
    if (childOpen && openSubmenu && (index < 0 || index == level.hover)) return;
    if (level.hover != index) level.dirty = true;
    level.hover = index;
    MenuCloseLevelsAfter(s, depth);
    if (openSubmenu && index >= 0 && MenuEntryOf(s, level, index).kind == EntrySubmenu) {
        const Level& parent = s.levels[static_cast<size_t>(depth)];
        MenuOpenLevel(s, MenuEntryOf(s, parent, index).child, parent.rect.x + parent.rect.w - 3,
                      parent.rect.y + parent.entryY[static_cast<size_t>(index)] - FramePad,
                      parent.rect.x + 3);
    }
}

// Deepest level under the screen point, and the entry there (-1 for none).
static int LevelAt(const MenuSession& s, int x, int y, int* entry) {
    for (int d = static_cast<int>(s.levels.size()) - 1; d >= 0; d--) {
        const Level& level = s.levels[static_cast<size_t>(d)];
        SDL_Point p{x, y};
        if (!SDL_PointInRect(&p, &level.rect)) continue;
        *entry = -1;
        int localY = y - level.rect.y;
        for (int i = 0; i < MenuEntryCount(s, level); i++) {
            int top = level.entryY[static_cast<size_t>(i)];
            int height =
                MenuEntryOf(s, level, i).kind == EntrySeparator ? SeparatorHeight : ItemHeight;
            if (localY >= top && localY < top + height) *entry = i;
        }
        return d;
    }
    return -1;
}

// Ends the menu with `command` chosen.
static void Choose(MenuSession& s, int command) {
    s.chosen = true;
    s.command = command;
    s.done = true;
}

// Acts on the entry under the pointer or the highlighted one: opens a
// submenu or chooses an item.
static void Activate(MenuSession& s, int depth, int index) {
    if (depth < 0 || index < 0) return;
    const MenuEntry& e = MenuEntryOf(s, s.levels[static_cast<size_t>(depth)], index);
    if (e.kind == EntryItem) {
        Choose(s, e.command);
    } else if (e.kind == EntrySubmenu) {
        Hover(s, depth, index, true);
    }
}

// Next selectable entry of a level from `from` in direction `step`, wrapping.
static int NextSelectable(const MenuSession& s, const Level& level, int from, int step) {
    int count = MenuEntryCount(s, level);
    if (count == 0) return -1;
    int i = from;
    for (int tries = 0; tries < count; tries++) {
        i = i < 0 ? (step > 0 ? 0 : count - 1) : (i + step + count) % count;
        if (MenuEntryOf(s, level, i).kind != EntrySeparator) return i;
    }
    return -1;
}

// Opens the submenu of an entry with its first entry highlighted.
static void OpenWithFirst(MenuSession& s, int depth, int index) {
    Activate(s, depth, index);
    if (static_cast<int>(s.levels.size()) <= depth + 1) return;
    Level& child = s.levels[static_cast<size_t>(depth + 1)];
    Hover(s, depth + 1, NextSelectable(s, child, -1, 1), false);
}

// Keyboard: arrows move and open or close submenus, Enter chooses, Escape
// closes one level, Alt closes the menu.
static void HandleKey(MenuSession& s, SDL_Scancode key) {
    int depth = static_cast<int>(s.levels.size()) - 1;
    Level& level = s.levels.back();
    switch (key) {
    case SDL_SCANCODE_DOWN:
        Hover(s, depth, NextSelectable(s, level, level.hover, 1), false);
        break;
    case SDL_SCANCODE_UP:
        Hover(s, depth, NextSelectable(s, level, level.hover, -1), false);
        break;
    case SDL_SCANCODE_HOME:
        Hover(s, depth, NextSelectable(s, level, -1, 1), false);
        break;
    case SDL_SCANCODE_END:
        Hover(s, depth, NextSelectable(s, level, -1, -1), false);
        break;
    case SDL_SCANCODE_RIGHT:
        if (level.hover >= 0 && MenuEntryOf(s, level, level.hover).kind == EntrySubmenu)
            OpenWithFirst(s, depth, level.hover);
        break;
    case SDL_SCANCODE_LEFT:
        if (depth > 0) MenuCloseLevelsAfter(s, depth - 1);
        break;
    case SDL_SCANCODE_ESCAPE:
        if (depth > 0)
            MenuCloseLevelsAfter(s, depth - 1);
        else
            s.done = true;
        break;
    case SDL_SCANCODE_LALT:
    case SDL_SCANCODE_RALT:
        s.done = true;
        break;
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_KP_ENTER:
    case SDL_SCANCODE_SPACE:
        if (level.hover >= 0 && MenuEntryOf(s, level, level.hover).kind == EntrySubmenu)
            OpenWithFirst(s, depth, level.hover);
        else
            Activate(s, depth, level.hover);
        break;
    default:
        break;
    }
}

// Screen position of a mouse event in one of our menu windows, or false.
static bool MenuPoint(const MenuSession& s, uint32_t windowId, int x, int y, int* sx, int* sy) {
    for (const Level& level : s.levels) {
        if (SDL_GetWindowID(level.window) != windowId) continue;
        *sx = level.rect.x + x;
        *sy = level.rect.y + y;
        return true;
    }
    return false;
}

// One event while the menu is open.
static void HandleMenuEvent(MenuSession& s, const SDL_Event& e) {
    int sx = 0, sy = 0, entry = -1;
    switch (e.type) {
    case SDL_MOUSEMOTION:
        if (MenuPoint(s, e.motion.windowID, e.motion.x, e.motion.y, &sx, &sy)) {
            int depth = LevelAt(s, sx, sy, &entry);
            if (depth >= 0) Hover(s, depth, entry, true);
        }
        break;
    case SDL_MOUSEBUTTONDOWN:
        if (!MenuPoint(s, e.button.windowID, e.button.x, e.button.y, &sx, &sy) ||
            LevelAt(s, sx, sy, &entry) < 0) {
            s.done = true; // a press anywhere else dismisses the menu
            break;
        }
        s.pressedInside = true;
        {
            int depth = LevelAt(s, sx, sy, &entry);
            if (entry >= 0 &&
                MenuEntryOf(s, s.levels[static_cast<size_t>(depth)], entry).kind == EntrySubmenu)
                Activate(s, depth, entry);
            else if (depth >= 0)
                Hover(s, depth, entry, true);
        }
        break;
    case SDL_MOUSEBUTTONUP:
        if (s.pressedInside && MenuPoint(s, e.button.windowID, e.button.x, e.button.y, &sx, &sy)) {
            int depth = LevelAt(s, sx, sy, &entry);
            if (depth >= 0 && entry >= 0 &&
                MenuEntryOf(s, s.levels[static_cast<size_t>(depth)], entry).kind == EntryItem)
                Activate(s, depth, entry);
        }
        break;
    case SDL_KEYDOWN:
        HandleKey(s, e.key.keysym.scancode);
        break;
    case SDL_KEYUP:
        PlatKeyboardTrackKey(e.key.keysym.scancode, false);
        break;
    case SDL_QUIT:
        PlatHandleSdlEvent(e);
        s.done = true;
        break;
    default:
        if (e.type == SDL_WINDOWEVENT && PlatWindowNumberOf(e.window.windowID) != 0)
            PlatHandleSdlEvent(e);
        break;
    }
}

// Shows the menu modally at (screenX, screenY); posts the chosen item's command.
void PlatMenuShow(int menu, int window, int screenX, int screenY) {
    auto it = Menus.find(menu);
    if (it == Menus.end() || it->second.lists[0].entries.empty()) return;
    // Scripted runs have no one to work the menu: it closes choosing nothing.
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0 || PlatKeyboardIsScripted()) return;
    MenuSession s;
    s.menu = &it->second;
    s.ownerWindow = window;
    SDL_Window* owner = PlatSdlWindow(window);
    int display = owner ? SDL_GetWindowDisplayIndex(owner) : 0;
    if (SDL_GetDisplayUsableBounds(display < 0 ? 0 : display, &s.bounds) != 0)
        s.bounds = SDL_Rect{-32768, -32768, 65535, 65535};
    if (owner) SDL_RaiseWindow(owner);
    SDL_Window* glWindow = SDL_GL_GetCurrentWindow();
    SDL_GLContext glContext = SDL_GL_GetCurrentContext();
    PlatPumpEvents(); // what happened before the menu belongs to the game
    if (MenuOpenLevel(s, 0, screenX, screenY, -1)) {
        int x = 0, y = 0;
        uint32_t lastButtons = PlatGlobalPointer(s.levels[0].window, &x, &y);
        while (!s.done) {
            for (Level& level : s.levels)
                if (level.dirty) MenuDrawLevel(s, level);
            SDL_Event e;
            if (SDL_WaitEventTimeout(&e, 15)) {
                HandleMenuEvent(s, e);
                while (!s.done && SDL_PollEvent(&e)) HandleMenuEvent(s, e);
            }
            if (s.done) break;
            // A press outside our windows reaches no event of ours: watch the pointer.
            int entry = -1;
            uint32_t buttons = PlatGlobalPointer(s.levels[0].window, &x, &y);
            if ((buttons & ~lastButtons) != 0 && LevelAt(s, x, y, &entry) < 0) s.done = true;
            lastButtons = buttons;
        }
    }
    MenuCloseLevelsAfter(s, -1);
    if (glWindow && glContext) SDL_GL_MakeCurrent(glWindow, glContext);
    if (owner) {
        SDL_RaiseWindow(owner);
        SDL_SetWindowInputFocus(owner);
    }
    if (s.chosen) {
        PlatEvent event;
        event.kind = PlatEventMenuCommand;
        event.window = window;
        event.number = s.command;
        PlatPostEvent(event);
    }
}

void PlatMenusEnd() {
    Menus.clear();
    PlatMenuTextEnd();
}
