// The game window, its popup menu and the full-screen switch.
#include "Main.h"

#include "WindowStartSize.h"
#include "platform/PlatformWindow.h"

int32_t StartInnerWidth = 800;
int32_t StartInnerHeight = 600;
bool StartFollowsDisplayScale = true;

// The scales tried, largest first, when the display's own does not fit.
static constexpr int ScaleStepPercent = 25;

// On a display scaled to 150 % the window and each world pixel in it keep the
// physical size they have at 100 %: the inner size and the zoom grow with the
// scale (zoom 4 becomes 6), so the sharp display's blocks stay whole device
// pixels. A scale whose window would not fit steps down by quarters.
void ScaleStartToDisplay() {
    if (!StartFollowsDisplayScale) return;
    int32_t percent = PlatDisplayScalePercent();
    while (percent > 100 &&
           !PlatDisplayFits(StartInnerWidth * percent / 100, StartInnerHeight * percent / 100))
        percent -= ScaleStepPercent;
    if (percent <= 100) return;
    StartInnerWidth = StartInnerWidth * percent / 100;
    StartInnerHeight = StartInnerHeight * percent / 100;
    Zoom = (Zoom * percent + 50) / 100;
    if (Zoom > ZoomMax) Zoom = ZoomMax;
}

bool OpenGameWindow(const char* title) {
    if (!PlatWindowOpen(GameWindow, title, StartInnerWidth, StartInnerHeight, PlatStyleGameWindow))
        return false;
    PlatWindowSetSizeLimits(GameWindow, 1, 1, 0, 0);
    PlatWindowSetBackground(GameWindow, 0x000000);
    PlatMenuCreate(PopupMenu);
    PlatMenuOpenSubmenu(PopupMenu, "Display");
    PlatMenuAddItem(PopupMenu, MenuStretch, "Stretch\tF1");
    PlatMenuAddItem(PopupMenu, MenuOutline, "Outline\tF2");
    PlatMenuAddItem(PopupMenu, MenuSharpDisplay, "Sharpdisplay\tF4");
    PlatMenuAddItem(PopupMenu, MenuZoomOut, "Zoom -\tF6");
    PlatMenuAddItem(PopupMenu, MenuZoomIn, "Zoom +\tF7");
    PlatMenuAddItem(PopupMenu, MenuFullScreen, "Toggle Fullscreen\tF12");
    PlatMenuCloseSubmenu(PopupMenu);
    PlatMenuOpenSubmenu(PopupMenu, "Game");
    PlatMenuAddItem(PopupMenu, MenuKill, "Kill\tF9");
    PlatMenuCloseSubmenu(PopupMenu);
    PlatMenuAddSeparator(PopupMenu);
    PlatMenuAddItem(PopupMenu, MenuExit, "Exit");
    return true;
}

void ToggleFullScreen() {
    const uint32_t style = PlatWindowGetStyle(GameWindow);
    if (FullScreenOn == 0) {
        PlatWindowSetStyle(GameWindow, style & ~PlatStyleBorder);
        PlatWindowMaximize(GameWindow);
        FullScreenOn = 1;
    } else {
        PlatWindowSetStyle(GameWindow, style | PlatStyleBorder);
        PlatWindowRestore(GameWindow);
        FullScreenOn = 0;
    }
}
