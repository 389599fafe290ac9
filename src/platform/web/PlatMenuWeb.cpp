// Popup menus in the browser: an HTML menu over the canvas (web/vrem_menu.js
// draws and works it; a program without the page, under node, has none). While it is open no frame
// runs, as while a modal menu is shown elsewhere; the keys pressed meanwhile are the menu's, and
// the game sees only their releases, so that no key stays down.
#include "PlatformWindow.h"
#include "sdl/PlatWindowInternal.h"
#include "web/PlatWeb.h"

#include <emscripten.h>

namespace {

bool MenuOpen = false;

} // namespace

EM_JS(void, WebMenuCreate, (int menu), {
    if (Module.vrem) Module.vrem.menu.create(menu);
});
EM_JS(void, WebMenuOpenSubmenu, (int menu, const char* text), {
    if (Module.vrem) Module.vrem.menu.openSubmenu(menu, UTF8ToString(text));
});
EM_JS(void, WebMenuCloseSubmenu, (int menu), {
    if (Module.vrem) Module.vrem.menu.closeSubmenu(menu);
});
EM_JS(void, WebMenuAddItem, (int menu, int command, const char* text), {
    if (Module.vrem) Module.vrem.menu.addItem(menu, command, UTF8ToString(text));
});
EM_JS(void, WebMenuAddSeparator, (int menu), {
    if (Module.vrem) Module.vrem.menu.addSeparator(menu);
});
EM_JS(int, WebMenuShow, (int menu, int window, int x, int y),
      { return Module.vrem && Module.vrem.menu.show(menu, window, x, y) ? 1 : 0; });
EM_JS(void, WebMenusEnd, (), {
    if (Module.vrem) Module.vrem.menu.removeAll();
});

bool PlatWebMenuOpen() {
    return MenuOpen;
}

void PlatMenuCreate(int menu) {
    WebMenuCreate(menu);
}

void PlatMenuOpenSubmenu(int menu, const std::string& text) {
    WebMenuOpenSubmenu(menu, PlatLatin1ToUtf8(text).c_str());
}

void PlatMenuCloseSubmenu(int menu) {
    WebMenuCloseSubmenu(menu);
}

void PlatMenuAddItem(int menu, int command, const std::string& text) {
    WebMenuAddItem(menu, command, PlatLatin1ToUtf8(text).c_str());
}

void PlatMenuAddSeparator(int menu) {
    WebMenuAddSeparator(menu);
}

// Opens the menu with its top-left corner at the window's inner top-left
// corner offset as the screen position is from it; returns at once, and the
// frames wait until PlatWebMenuClosed.
void PlatMenuShow(int menu, int window, int screenX, int screenY) {
    // Scripted runs have no one to work the menu: it closes choosing nothing.
    if (PlatKeyboardIsScripted() || !PlatSdlWindow(window)) return;
    PlatPumpEvents(); // what happened before the menu belongs to the game
    int x = 0, y = 0;
    PlatWindowInnerScreenPos(window, &x, &y);
    MenuOpen = WebMenuShow(menu, window, screenX - x, screenY - y) != 0;
}

// The menu closed, with `command` chosen (-1: none).
extern "C" EMSCRIPTEN_KEEPALIVE void PlatWebMenuClosed(int window, int command) {
    MenuOpen = false;
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        if (e.type == SDL_KEYDOWN) continue;
        if (e.type == SDL_KEYUP)
            PlatKeyboardTrackKey(e.key.keysym.scancode, false);
        else
            PlatHandleSdlEvent(e);
    }
    if (command < 0) return;
    PlatEvent event;
    event.kind = PlatEventMenuCommand;
    event.window = window;
    event.number = command;
    PlatPostEvent(event);
}

void PlatMenusEnd() {
    MenuOpen = false;
    WebMenusEnd();
}
