// The popup menu's levels: their windows, layout and drawing.
#include "sdl/PlatMenuInternal.h"
#include "sdl/PlatMenuText.h"
#include "sdl/PlatWindowInternal.h"

namespace platmenu {

// Height of a list's window and the top of each entry; fills entryY.
static int LayOut(const MenuList& list, std::vector<int>& entryY) {
    // Entries stack from FramePad down, a separator taking SeparatorHeight and any other entry
    // ItemHeight; for item, separator, item, entryY becomes {3, 25, 34} and the height returned is
    // 3 + 22 + 9 + 22 + 3 = 59.
    int y = FramePad;
    entryY.clear();
    for (const MenuEntry& e : list.entries) {
        entryY.push_back(y);
        y += e.kind == EntrySeparator ? SeparatorHeight : ItemHeight;
    }
    return y + FramePad;
}

// Width a list needs for its texts, hints and submenu arrows.
static int ListWidth(const MenuList& list) {
    // The widest text and the widest hint are taken separately, so they may come from different
    // entries; separators add nothing to either.
    int text = 0, hint = 0;
    for (const MenuEntry& e : list.entries) {
        if (e.kind == EntrySeparator) continue;
        text = SDL_max(text, PlatMenuTextWidth(e.text));
        hint = SDL_max(hint, PlatMenuTextWidth(e.hint));
    }
    // HintGap is added only when some entry has a hint, while ArrowArea is always reserved; a text
    // width of 80 and a hint width of 40 give 26 + 80 + 32 + 40 + 22 = 200.
    int width = TextLeft + text + (hint > 0 ? HintGap + hint : 0) + ArrowArea;
    return SDL_max(width, MinWidth);
}

// Opens a window for list `list` with its top-left near (x, y), kept on the
// screen; `flipLeftOf` is where it goes instead when it does not fit on the right.
bool MenuOpenLevel(MenuSession& s, int list, int x, int y, int flipLeftOf) {
    const MenuList& entries = s.menu->lists[static_cast<size_t>(list)];
    Level level;
    level.list = list;
    level.rect.w = ListWidth(entries);
    level.rect.h = LayOut(entries, level.entryY);
    const SDL_Rect& b = s.bounds;
    // With bounds {0, 0, 1920, 1080}, width 200 and x = 1800, a flipLeftOf of 1700 puts the list
    // at 1500, and a flipLeftOf of -1 puts it against the right edge at 1720.
    if (x + level.rect.w > b.x + b.w)
        x = flipLeftOf >= 0 ? flipLeftOf - level.rect.w : b.x + b.w - level.rect.w;
    if (y + level.rect.h > b.y + b.h) y = b.y + b.h - level.rect.h;
    // Clamping to the top-left last means a list larger than the bounds runs off the right or
    // bottom edge, never the left or top.
    level.rect.x = SDL_max(x, b.x);
    level.rect.y = SDL_max(y, b.y);
    // The number in the title is the index this level will take in s.levels.
    std::string title = "PopupMenu " + std::to_string(s.levels.size());
    level.window =
        SDL_CreateWindow(title.c_str(), level.rect.x, level.rect.y, level.rect.w, level.rect.h,
                         SDL_WINDOW_BORDERLESS | SDL_WINDOW_ALWAYS_ON_TOP |
                             SDL_WINDOW_SKIP_TASKBAR | SDL_WINDOW_POPUP_MENU | SDL_WINDOW_SHOWN);
    // Nothing is pushed on failure, so s.levels is unchanged.
    if (!level.window) return false;
    // Software drawing leaves the game's own GL context alone.
    level.renderer = SDL_CreateRenderer(level.window, -1, SDL_RENDERER_SOFTWARE);
    if (!level.renderer) {
        SDL_DestroyWindow(level.window);
        return false;
    }
    // One texture pair is made per entry, separators included, so both vectors index like the
    // entries; a pair may be null, and it is then drawn as box glyphs.
    for (const MenuEntry& e : entries.entries) {
        level.textTextures.push_back(PlatMenuTextTexture(level.renderer, e.text));
        level.hintTextures.push_back(PlatMenuTextTexture(level.renderer, e.hint));
    }
    // From here the level's window, renderer and textures belong to s.levels and are freed by
    // MenuCloseLevelsAfter.
    s.levels.push_back(level);
    return true;
}

// Closes the levels deeper than `keep` (keep = -1 closes all).
void MenuCloseLevelsAfter(MenuSession& s, int keep) {
    // Levels are closed from the innermost outward, each with its textures, renderer and window,
    // until only indices 0 to keep are left.
    while (static_cast<int>(s.levels.size()) > keep + 1) {
        Level& level = s.levels.back();
        for (SDL_Texture* t : level.textTextures)
            if (t) SDL_DestroyTexture(t);
        for (SDL_Texture* t : level.hintTextures)
            if (t) SDL_DestroyTexture(t);
        SDL_DestroyRenderer(level.renderer);
        SDL_DestroyWindow(level.window);
        s.levels.pop_back();
    }
    // The level that becomes innermost is marked dirty; MenuDrawLevel clears the flag after
    // repainting it.
    if (keep >= 0 && keep < static_cast<int>(s.levels.size()))
        s.levels[static_cast<size_t>(keep)].dirty = true;
}

// There is no bounds check, so index must be below MenuEntryCount for the same level.
const MenuEntry& MenuEntryOf(const MenuSession& s, const Level& level, int index) {
    return s.menu->lists[static_cast<size_t>(level.list)].entries[static_cast<size_t>(index)];
}

int MenuEntryCount(const MenuSession& s, const Level& level) {
    return static_cast<int>(s.menu->lists[static_cast<size_t>(level.list)].entries.size());
}

// Draws one level: frame, highlight, texts, right-aligned hints, arrows, separators.
void MenuDrawLevel(const MenuSession& s, Level& level) {
    SDL_Renderer* r = level.renderer;
    const SDL_Color text{20, 20, 20, 255}, hintColor{96, 96, 96, 255}, lit{255, 255, 255, 255};
    SDL_SetRenderDrawColor(r, 250, 250, 250, 255);
    SDL_RenderClear(r);
    SDL_SetRenderDrawColor(r, 150, 150, 150, 255);
    SDL_Rect frame{0, 0, level.rect.w, level.rect.h};
    SDL_RenderDrawRect(r, &frame);
    // The whole window is repainted on each call, not only the entries that changed.
    for (int i = 0; i < MenuEntryCount(s, level); i++) {
        const MenuEntry& e = MenuEntryOf(s, level, i);
        int top = level.entryY[static_cast<size_t>(i)];
        if (e.kind == EntrySeparator) {
            SDL_SetRenderDrawColor(r, 210, 210, 210, 255);
            SDL_RenderDrawLine(r, 4, top + SeparatorHeight / 2, level.rect.w - 5,
                               top + SeparatorHeight / 2);
            continue;
        }
        // A hover of -1 lights no entry, and separators are never lit because they are skipped
        // above.
        bool hot = i == level.hover;
        if (hot) {
            SDL_SetRenderDrawColor(r, 0, 110, 200, 255);
            SDL_Rect bar{2, top, level.rect.w - 4, ItemHeight};
            SDL_RenderFillRect(r, &bar);
        }
        int centre = top + ItemHeight / 2;
        PlatMenuDrawText(r, level.textTextures[static_cast<size_t>(i)], e.text, TextLeft, centre,
                         hot ? lit : text);
        if (!e.hint.empty()) {
            // The hint ends ArrowArea pixels from the right edge, and its width comes from the
            // same measure ListWidth uses, so it fits in the width reserved there.
            int x = level.rect.w - ArrowArea - PlatMenuTextWidth(e.hint);
            PlatMenuDrawText(r, level.hintTextures[static_cast<size_t>(i)], e.hint, x, centre,
                             hot ? lit : hintColor);
        }
        if (e.kind == EntrySubmenu) {
            SDL_Color c = hot ? lit : text;
            SDL_SetRenderDrawColor(r, c.r, c.g, c.b, 255);
            // The arrow is five vertical lines that shrink from 9 pixels at k = 0 to a single
            // point at k = 4, forming a right-pointing triangle 5 pixels wide.
            int x = level.rect.w - ArrowArea / 2 - 2;
            for (int k = 0; k <= 4; k++)
                SDL_RenderDrawLine(r, x + k, centre - 4 + k, x + k, centre + 4 - k);
        }
    }
    SDL_RenderPresent(r);
    // The flag is cleared only after the frame is presented.
    level.dirty = false;
}

} // namespace platmenu
