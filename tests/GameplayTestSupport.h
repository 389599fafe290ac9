// Shared set-up of the gameplay tests: a headless screen, images made in
// memory, small levels, and the player state reset between cases.
#pragma once
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "AssetTable.h"
#include "BmpTestFiles.h"
#include "Body.h"
#include "Debris.h"
#include "Main.h"
#include "Orbs.h"
#include "Player.h"
#include "World.h"
#include "platform/PlatformImage.h"
#include "platform/PlatformKeyboard.h"
#include "platform/PlatformSprite.h"
#include "platform/PlatformWindow.h"

namespace gameplay_test {

using Px = Rgba8;

// Loads image `n` from pixel(x, y) and remakes its sprite on the open screen.
inline void MakeImage(int n, int width, int height, const std::function<Px(int, int)>& pixel) {
    const std::string bmp = MakeBmp(width, height, 32, pixel);
    ASSERT_TRUE(PlatImageLoadMemory(n, bmp.data(), static_cast<int64_t>(bmp.size())));
    if (PlatScreenWidth() > 0) {
        PlatSpriteCreate(n, width, height, PlatSpriteAlphaFlag);
        PlatSpriteDrawImage(n, n);
    }
}

// Opens the game window once and a sharp, unmagnified screen of w x h.
inline void OpenScreen(int w, int h) {
    static bool open = false;
    if (!open) {
        PlatSpriteInit();
        PlatScreenKeepPresented(true);
        ASSERT_TRUE(OpenGameWindow("gameplay test"));
        open = true;
    }
    PlatScreenSetPacing(false);
    Zoom = 1;
    SharpDisplay = 1;
    StretchOff = 0;
    OutlineOn = 0;
    PlatWindowSetInnerSize(GameWindow, w, h);
    PlatEvent e;
    while (PlatNextEvent(&e)) {
    }
    LastScreenWidth = LastScreenHeight = 0;
    SetupScreen(GameWindow, 1, 1);
    ASSERT_EQ(PlatScreenWidth(), w);
    ASSERT_EQ(PlatScreenHeight(), h);
}

// The presented picture as 0xBBGGRR values.
struct Picture {
    std::vector<uint32_t> pixels;
    int width = 0, height = 0;
    uint32_t At(int x, int y) const {
        if (x < 0 || y < 0 || x >= width || y >= height) return 0xFFFFFFFFu;
        return pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + x] & 0xFFFFFFu;
    }
};

inline Picture Present() {
    PresentFrame();
    Picture p;
    EXPECT_TRUE(PlatScreenReadPresented(&p.pixels, &p.width, &p.height));
    return p;
}

// Every piece of player, animation, debris and orb state back to a fresh game.
inline void ResetGame() {
    LevelBody = Body{};
    PlayerSpawn = Body{};
    PlayerBody = Body{};
    OrbProbe = Body{};
    InitDebris();
    OrbList.clear();
    RunHeld = 0;
    JumpReady = 1;
    JumpRequest = 0;
    Airborne = 0;
    AirJumpReady = 0;
    DashCooldown = 0;
    Facing = 1;
    PlayerSprite = 0;
    AnimCounter = 0.0f;
    AnimFrame = 0;
    StretchTopX = StretchTopY = StretchBottomX = StretchBottomY = 0.0f;
    PlatKeyboardSetScripted(true);
    for (int k = 0; k < 256; k++) PlatKeyboardScriptKey(k, false);
    PlatKeyboardCapture();
    for (int k = 0; k < 256; k++) PlatKeyReleased(k);
}

// A level image-free: `width` x `height` cells, solid where solid(cx, cy).
inline CollisionMask MakeLevelMask(int width, int height,
                                   const std::function<bool(int, int)>& solid) {
    CollisionMask m = NewMask(width, height);
    for (int cy = 0; cy < height; cy++)
        for (int cx = 0; cx < width; cx++)
            if (solid(cx, cy)) SetMaskCell(m, cx, cy, 1);
    return m;
}

inline uint32_t Bits(float f) {
    return std::bit_cast<uint32_t>(f);
}

// Nearest integer, ties to even, of a single-precision value (the default
// rounding mode).
inline int32_t Nearest(float f) {
    return static_cast<int32_t>(std::nearbyintf(f));
}

} // namespace gameplay_test
