// The frame loop: window events, shell keys, gameplay steps, presentation.
#include "Main.h"

#include "Debris.h"
#include "Orbs.h"
#include "Player.h"
#include "World.h"
#include "platform/PlatformKeyboard.h"
#include "platform/PlatformWindow.h"

// DirectInput scan codes of the shell's keys.
static constexpr int KeyEscape = 0x01;
// Indexed by digit: PollShellKeys appends '0' + index when that entry's key is released, so the
// order of the entries must follow the digits.
static constexpr int DigitKeys[10] = {0x0B, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A};
// Each entry pairs a key with the menu command its release posts; several released in one frame
// post several commands, in table order.
static constexpr struct {
    int key;
    int32_t command;
} FunctionKeys[] = {
    {0x3B, MenuStretch}, {0x3C, MenuOutline}, {0x3E, MenuSharpDisplay}, {0x40, MenuZoomOut},
    {0x41, MenuZoomIn},  {0x43, MenuKill},    {0x58, MenuFullScreen},
};
// Compared with the last four typed digits only, so it matches only as four digits.
static const char* const PopupCode = "7391";

// Posts menu command `command` for the game window.
static void PostCommand(int32_t command) {
    PlatEvent event;
    event.kind = PlatEventMenuCommand;
    event.window = GameWindow;
    event.number = command;
    // The command is not run here; it goes through the event queue and reaches DispatchMenuCommand
    // from DrainWindowEvents as a PlatEventMenuCommand.
    PlatPostEvent(event);
}

// Posts an event without a number for the game window.
static void PostWindowEvent(int32_t kind) {
    PlatEvent event;
    event.kind = kind;
    event.window = GameWindow;
    PlatPostEvent(event);
}

// Events and shell keys come first so commands act before this frame's step, and drawing is
// limited before anything draws. Debris and orbs draw after the level and the player after them.
// PresentFrame must end the pass because it flips and clears.
void RunFrame() {
    DrainWindowEvents();
    PollShellKeys();
    LimitDrawingToShown();
    UpdatePlayer();
    DrawLevel();
    UpdateDebris();
    UpdateOrbs();
    SettlePlayer();
    DrawPlayer();
    PresentFrame();
}

void DrainWindowEvents() {
    PlatEvent event;
    while (PlatNextEvent(&event)) {
        switch (event.kind) {
        case PlatEventCloseRequested:
            // ShutDown never returns, so this case cannot fall into the restore case.
            ShutDown();
        case PlatEventRestored:
            // A restore out of full screen brings the border back and clears the flag, so the next
            // toggle maximises again.
            if (FullScreenOn == 1) {
                PlatWindowSetStyle(GameWindow, PlatWindowGetStyle(GameWindow) | PlatStyleBorder);
                FullScreenOn = 0;
            }
            break;
        case PlatEventResized:
            // Zoom changes post this event, so the screen is reopened here for the new zoom.
            SetupScreen(GameWindow, Zoom, ScreenDivisor());
            break;
        case PlatEventLeftButtonDown:
            PlatWindowStartDrag(GameWindow);
            break;
        case PlatEventMenuCommand:
            DispatchMenuCommand(event.number);
            break;
        default:
            break;
        }
    }
}

void DispatchMenuCommand(int32_t command) {
    switch (command) {
    case MenuExit:
        // Exit ends through the same close request path as PlatEventCloseRequested rather than
        // calling ShutDown directly.
        PostWindowEvent(PlatEventCloseRequested);
        break;
    case MenuStretch:
        StretchOff = StretchOff == 0 ? 1 : 0;
        break;
    case MenuOutline:
        OutlineOn = OutlineOn == 0 ? 1 : 0;
        break;
    case MenuSharpDisplay:
        SharpDisplay = SharpDisplay == 0 ? 1 : 0;
        // The sharp mode changes ScreenDivisor, so the screen is reopened at once.
        SetupScreen(GameWindow, Zoom, ScreenDivisor());
        break;
    case MenuZoomOut:
        // At the limits 1 and 16 nothing changes and no resize is posted.
        if (Zoom > ZoomMin) {
            Zoom--;
            PostWindowEvent(PlatEventResized);
        }
        break;
    case MenuZoomIn:
        if (Zoom < ZoomMax) {
            Zoom++;
            PostWindowEvent(PlatEventResized);
        }
        break;
    case MenuKill:
        KillPlayer();
        break;
    case MenuFullScreen:
        ToggleFullScreen();
        break;
    case MenuShowPopup: {
        int x = 0, y = 0;
        // The popup opens at the window's inner top-left corner in screen coordinates.
        PlatWindowInnerScreenPos(GameWindow, &x, &y);
        PlatMenuShow(PopupMenu, GameWindow, x, y);
        break;
    }
    default:
        break;
    }
}

void PollShellKeys() {
    // Every PlatKeyReleased check below reads this one capture.
    PlatKeyboardCapture();
    for (int digit = 0; digit <= 9; digit++)
        if (PlatKeyReleased(DigitKeys[digit])) TypedCode += static_cast<char>('0' + digit);
    // Keeps the last four digits: typing 57391 leaves 7391, which matches.
    if (TypedCode.size() > 4) TypedCode = TypedCode.substr(TypedCode.size() - 4);
    if (TypedCode == PopupCode) {
        PostCommand(MenuShowPopup);
        // Without clearing, the matched code would stay and post the popup again every frame.
        TypedCode.clear();
    }
    if (PlatKeyReleased(KeyEscape)) PostCommand(MenuShowPopup);
    for (const auto& f : FunctionKeys)
        if (PlatKeyReleased(f.key)) PostCommand(f.command);
}
