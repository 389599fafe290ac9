// The launcher's question box on SDL2.
#include "PlatformLaunch.h"

#include <SDL.h>

void PlatLaunchStart() {
    SDL_Init(0);
}

void PlatLaunchStop() {
    SDL_Quit();
}

PlatAnswer PlatAskYesNo(const std::string& title, const std::string& text) {
    // No Escape default: like the native Yes/No box, only an answer ends it.
    const SDL_MessageBoxButtonData buttons[] = {
        {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, PlatAnswerYes, "Yes"},
        {0, PlatAnswerNo, "No"},
    };
    SDL_MessageBoxData box = {};
    box.flags = SDL_MESSAGEBOX_BUTTONS_LEFT_TO_RIGHT;
    box.window = nullptr;
    box.title = title.c_str();
    box.message = text.c_str();
    box.numbuttons = 2;
    box.buttons = buttons;
    int pressed = -1;
    if (SDL_ShowMessageBox(&box, &pressed) != 0) return PlatAnswerFailed;
    // A window manager may still close the box; that is no answer.
    if (pressed == PlatAnswerYes) return PlatAnswerYes;
    if (pressed == PlatAnswerNo) return PlatAnswerNo;
    return PlatAnswerFailed;
}
