// What only the Direct3D 9 back-end has: the device's cull mode and its
// recovery from a lost device, which keeps every sprite drawing as before.
#include <gtest/gtest.h>

#include "SpriteFromImage.h"
#include "SpriteScenes.h"
#include "platform/d3d9/PlatD3d9.h"

#include <d3d9.h>

namespace {

TEST(Direct3D9, BackfaceCullingOffIsTheDevicesCullMode) {
    ASSERT_TRUE(OpenTestScreen(40, 30, 40, 30));
    SetSpriteBackfaceCulling(1);
    EXPECT_EQ(PlatD3d9CullMode(), uint32_t(D3DCULL_CCW));
    SetSpriteBackfaceCulling(0);
    EXPECT_EQ(PlatD3d9CullMode(), uint32_t(D3DCULL_NONE));
    // A new screen resets the device, which must keep the mode.
    PlatScreenOpen(1, 20, 15);
    EXPECT_EQ(PlatD3d9CullMode(), uint32_t(D3DCULL_NONE));
    CloseTestScreen();
}

// After a loss the next frame resets the device: made sprites draw as they
// did, the grabbed one is made again, and the picture is the same.
TEST(Direct3D9, ALostDeviceIsResetAndTheFrameDrawsAsBefore) {
    ASSERT_TRUE(OpenTestScreen(160, 120, 160, 120));
    Picture before, after;
    for (Picture* picture : {&before, &after}) {
        if (picture == &after) {
            PlatD3d9LoseDevice();
            EXPECT_FALSE(PlatD3d9DeviceReady());
            PlatScreenClear(0xDDDDDD);
        }
        ASSERT_TRUE(DrawComparisonScene(0));
        PlatSpriteGrab(10, 40, 30, 80, 60);
        PlatSpriteDisplaySize(10, 40, 30);
        PlatSpriteDisplay(10, 0, 0);
        PlatSpriteDisplaySize(10, -1, -1);
        *picture = FlipAndRead();
        PlatScreenClear(0xDDDDDD);
        EXPECT_TRUE(PlatD3d9DeviceReady());
    }
    ASSERT_EQ(after.width, before.width);
    ASSERT_EQ(after.height, before.height);
    EXPECT_EQ(after.pixels, before.pixels);
    CloseTestScreen();
}

} // namespace
