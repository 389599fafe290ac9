#include "Debris.h"

#include "AssetTable.h"
#include "CollisionAPI.h"
#include "Player.h"
#include "SinglePrecisionFloat.h"
#include "World.h"
#include "platform/PlatformImage.h"
#include "platform/PlatformKeyboard.h"
#include "platform/PlatformSound.h"
#include "platform/PlatformSprite.h"

#include <algorithm>

std::vector<Body> DebrisList;

// The one solid cell every particle refers to; copies share it, so making a
// particle allocates nothing.
static CollisionMask ParticleMask;

static constexpr float DebrisBounceX = 0.5f;
static constexpr float DebrisBounceY = 0.2f;
static constexpr float DebrisGravity = 0.1f;
static constexpr float RestSpeed = -0.02f;
static constexpr float PixelOffset = -1.0f;
static constexpr int DebrisOpacity = 255;
static constexpr int HitVolume = 100;

void InitDebris() {
    DebrisList.clear();
    DebrisList.reserve(MaxDebris);
    if (!ParticleMask.cells) ParticleMask = NewMask(1, 1, 1);
}

void KillPlayer() {
    PlatSoundPlay(SoundHit, HitVolume, false);
    PlatPadsRumble();
    const int32_t image = PlayerSprite;
    const int32_t h = PlatImageHeight(image);
    const Body& p = PlayerBody;
    const float half = static_cast<float>(h) / 2.0f;
    // Room is what was reserved at start-up: filling it never reallocates.
    size_t room = ParticleMask.cells ? DebrisList.capacity() - DebrisList.size() : 0;
    if (room > MaxKillDebris) room = MaxKillDebris;
    // Pixels beyond the sheet's last column read as empty, so the columns
    // stop there.
    const int64_t left = int64_t{AnimFrame} * h;
    const int64_t right = std::min<int64_t>(left + h, PlatImageWidth(image));
    const int32_t columns = left < right ? static_cast<int32_t>(right - left) : 0;
    for (int32_t cy = 0; cy < h && room > 0; cy++) {
        for (int32_t cx = 0; cx < columns && room > 0; cx++) {
            const uint32_t c = PlatImagePixel(image, static_cast<int32_t>(left) + cx, cy);
            if (c == 0) continue;
            Body particle;
            particle.mask = ParticleMask;
            particle.color = static_cast<int32_t>(c & 0x00FFFFFFu);
            particle.bounceX = DebrisBounceX;
            particle.bounceY = DebrisBounceY;
            const float fx = static_cast<float>(cx);
            particle.x = Facing == 1 ? (p.x - half) + fx : (p.x + half) - fx;
            particle.y = (p.y - half) + static_cast<float>(cy);
            particle.vx = p.vx / 2.0f;
            particle.vy = p.vy / 2.0f;
            DebrisList.push_back(particle);
            room--;
        }
    }
    PlayerBody = PlayerSpawn;
}

// Where a particle is past the level's solid cells on each side, in world
// pixels, worked out once per frame; with no solid cell every side is past.
struct LevelEdges {
    double left = 0, right = 0, bottom = 0;
    bool solid = false;
};

// The level's edges as the probes of a move can meet them.
static LevelEdges FindLevelEdges() {
    LevelEdges edges;
    const CollisionMask& level = LevelBody.mask;
    if (!level.cells || level.cells->minX > level.cells->maxX) return edges;
    const MaskCells& cells = *level.cells;
    const double left =
        static_cast<double>(NearestInt(LevelBody.x)) - static_cast<double>((level.width - 1) / 2);
    const double top =
        static_cast<double>(NearestInt(LevelBody.y)) - static_cast<double>((level.height - 1) / 2);
    // Two pixels of margin: the probes look one pixel ahead of a position
    // that the back-off of a move can leave a rounding error behind.
    edges.left = left + cells.minX - 2.0;
    edges.right = left + cells.maxX + 2.0;
    edges.bottom = top + cells.maxY + 2.0;
    edges.solid = true;
    return edges;
}

// True when the particle has passed the level's solid cells and the screen's
// edge on the same side and moves further out on that axis: below and not
// rising (gravity only adds), or beside and moving outwards (nothing slows it
// sideways). Nothing there can turn it back, so it would never land, and with
// the camera where it is it would never show again. A particle that is merely
// off screen, or outside the level on one side but off screen on another, may
// still come back into view and stays.
static bool GoneForGood(const Body& particle, const LevelEdges& edges, int32_t screenX,
                        int32_t screenY, int32_t screenW, int32_t screenH) {
    const double x = particle.x, y = particle.y;
    if ((!edges.solid || y > edges.bottom) && particle.vy >= 0.0f && screenY >= screenH)
        return true;
    if ((!edges.solid || x > edges.right) && particle.vx >= 0.0f && screenX >= screenW) return true;
    if ((!edges.solid || x < edges.left) && particle.vx <= 0.0f && screenX < 0) return true;
    return false;
}

void UpdateDebris() {
    const float px = PlayerBody.x, py = PlayerBody.y;
    const int32_t screenW = PlatScreenWidth(), screenH = PlatScreenHeight();
    const float halfW = static_cast<float>(screenW) / 2.0f;
    const float halfH = static_cast<float>(screenH) / 2.0f;
    const LevelEdges edges = FindLevelEdges();
    const DotField level = MakeDotField(LevelBody);
    size_t kept = 0;
    for (size_t i = 0; i < DebrisList.size(); i++) {
        Body& particle = DebrisList[i];
        if (particle.hitY == 1 && particle.vy >= RestSpeed) continue;
        particle.vy = particle.vy + DebrisGravity;
        MoveDot(particle, level);
        const int32_t x = NearestInt(((particle.x - px) + halfW) + PixelOffset);
        const int32_t y = NearestInt(((particle.y - py) + halfH) + PixelOffset);
        if (GoneForGood(particle, edges, x, y, screenW, screenH)) continue;
        PlatSpriteDisplaySilhouette(ImagePixel, x, y, DebrisOpacity,
                                    static_cast<uint32_t>(particle.color));
        if (kept != i) DebrisList[kept] = std::move(particle);
        kept++;
    }
    DebrisList.resize(kept);
}
