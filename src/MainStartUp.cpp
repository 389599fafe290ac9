// The start-up sequence of the game programs.
#include "Main.h"

#include <cstdio>

#include "AssetTable.h"
#include "Body.h"
#include "Debris.h"
#include "IndexedFile.h"
#include "OnErrorHandler.h"
#include "Orbs.h"
#include "Player.h"
#include "platform/PlatformLoop.h"
#include "platform/PlatformProcess.h"
#include "platform/PlatformSound.h"
#include "platform/PlatformZip.h"

static constexpr int32_t StartZoom = 4;
static constexpr int MusicVolume = 20;

void StartUp(const char* title) {
    InstallErrorHandler();
    PlatZipRegister();
    CreateAssetIndex();
    // ShutDown never returns, so nothing past here runs without parameters.
    if (PlatParamCount() == 0) {
        PlatMessageBox("Error", "No parameters parsed.");
        ShutDown();
    }
    ParseCommandLine();
    LoadAssets();
    // Set before ScaleStartToDisplay, which scales Zoom by the display's scale, for example 4 to 6
    // at 150 %.
    Zoom = StartZoom;
    SharpDisplay = 1;
    ScaleStartToDisplay();
    if (!OpenGameWindow(title)) {
        // Nobody could see or close a frame loop without a window.
        PlatMessageBox(title, "Cannot open the game window: no display is available.");
        ShutDown();
    }
    // Needs the open window, whose inner size sets the screen size.
    SetupScreen(GameWindow, Zoom, ScreenDivisor());
    SetupCollision();
    InitPlayer();
    InitDebris();
    InitOrbs();
    PlatSoundPlay(SoundMusic, MusicVolume, true);
    Facing = 1;
    JumpReady = 1;
}

void GameMain(const char* title) {
    StartUp(title);
    // StartUp has ended the process if there were no parameters or no window, so the loop only
    // runs with both.
    PlatRunFrameLoop(RunFrame);
}
