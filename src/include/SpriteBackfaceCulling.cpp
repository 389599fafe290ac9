// Back-face culling of the sprite quads. Each rendering back-end applies the
// switch its own way: a render state on Direct3D 9, nothing where culling is
// never on (OpenGL, SDL's renderer).
#include "SpriteFromImage.h"

#include "platform/PlatformSprite.h"

void SetSpriteBackfaceCulling(int32_t enabled) {
    PlatSpriteBackfaceCulling(enabled);
}
