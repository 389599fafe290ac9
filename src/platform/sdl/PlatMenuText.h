// Text of the popup menus; platform only.
#pragma once
#include <SDL.h>
#include <string>

// Width of `text` (single-byte code page) in pixels as drawn.
int PlatMenuTextWidth(const std::string& text);
// A white texture of `text` to be tinted when drawn, or null (box glyphs then).
SDL_Texture* PlatMenuTextTexture(SDL_Renderer* renderer, const std::string& text);
// Draws text at (x, centre line y) in the given colour; box glyphs without a texture.
void PlatMenuDrawText(SDL_Renderer* renderer, SDL_Texture* texture, const std::string& text, int x,
                      int centreY, SDL_Color color);
// Closes the menu font and the font library.
void PlatMenuTextEnd();
