// The popup menus' text: a sans-serif font found through fontconfig and drawn
// with SDL2_ttf, or box glyphs when there is none.
#include "sdl/PlatMenuText.h"

#include "sdl/PlatWindowInternal.h"

#include <SDL_ttf.h>
#include <fontconfig/fontconfig.h>

namespace {

constexpr int FontPixels = 13;
constexpr int FallbackGlyphWidth = 7; // box glyphs when no font is found

TTF_Font* MenuFont = nullptr;
bool FontTried = false;

// Path of the font fontconfig picks for "sans-serif", or "" when none.
std::string FindMenuFontFile() {
    std::string path;
    FcConfig* config = FcInitLoadConfigAndFonts();
    if (!config) return path;
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("sans-serif"));
    if (pattern) {
        FcConfigSubstitute(config, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        FcPattern* match = FcFontMatch(config, pattern, &result);
        if (match) {
            FcChar8* file = nullptr;
            if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file)
                path = reinterpret_cast<const char*>(file);
            FcPatternDestroy(match);
        }
        FcPatternDestroy(pattern);
    }
    FcConfigDestroy(config);
    return path;
}

// Opens the menu font once; null when there is none (box glyphs then).
TTF_Font* Font() {
    if (FontTried) return MenuFont;
    FontTried = true;
    if (TTF_WasInit() == 0 && TTF_Init() != 0) return nullptr;
    std::string file = FindMenuFontFile();
    if (!file.empty()) MenuFont = TTF_OpenFont(file.c_str(), FontPixels);
    return MenuFont;
}

} // namespace

// Width of `text` in pixels as drawn.
int PlatMenuTextWidth(const std::string& text) {
    if (text.empty()) return 0;
    if (TTF_Font* font = Font()) {
        int w = 0, h = 0;
        if (TTF_SizeUTF8(font, PlatLatin1ToUtf8(text).c_str(), &w, &h) == 0) return w;
    }
    return static_cast<int>(text.size()) * FallbackGlyphWidth;
}

// A white texture of `text` to be tinted when drawn, or null (box glyphs then).
SDL_Texture* PlatMenuTextTexture(SDL_Renderer* renderer, const std::string& text) {
    TTF_Font* font = Font();
    if (!font || text.empty()) return nullptr;
    SDL_Surface* surface =
        TTF_RenderUTF8_Blended(font, PlatLatin1ToUtf8(text).c_str(), SDL_Color{255, 255, 255, 255});
    if (!surface) return nullptr;
    SDL_Texture* texture = SDL_CreateTextureFromSurface(renderer, surface);
    SDL_FreeSurface(surface);
    return texture;
}

// Draws text at (x, centre line y) in the given colour; box glyphs without a texture.
void PlatMenuDrawText(SDL_Renderer* renderer, SDL_Texture* texture, const std::string& text, int x,
                      int centreY, SDL_Color color) {
    if (texture) {
        int w = 0, h = 0;
        SDL_QueryTexture(texture, nullptr, nullptr, &w, &h);
        SDL_SetTextureColorMod(texture, color.r, color.g, color.b);
        SDL_Rect to{x, centreY - h / 2, w, h};
        SDL_RenderCopy(renderer, texture, nullptr, &to);
        return;
    }
    SDL_SetRenderDrawColor(renderer, color.r, color.g, color.b, 255);
    for (size_t i = 0; i < text.size(); i++) {
        if (text[i] == ' ') continue;
        SDL_Rect box{x + static_cast<int>(i) * FallbackGlyphWidth, centreY - 4,
                     FallbackGlyphWidth - 2, 9};
        SDL_RenderDrawRect(renderer, &box);
    }
}

void PlatMenuTextEnd() {
    if (MenuFont) TTF_CloseFont(MenuFont);
    MenuFont = nullptr;
    FontTried = false;
    if (TTF_WasInit() != 0) TTF_Quit();
}
