// The fixed asset numbers and the loading of the asset table through the
// asset index.
#pragma once
#include "IndexedFile.h"

#include <cstdint>
#include <string>

// Sounds.
constexpr int32_t SoundMusic = 1;
constexpr int32_t SoundClick = 2;
constexpr int32_t SoundLaunch = 3;
constexpr int32_t SoundHit = 4;

// Images; sprite n is made from image n for n from 1 to 9.
constexpr int32_t ImagePlayerCollision = 1;
constexpr int32_t ImageLevelCollision = 2;
constexpr int32_t ImageLevelColor = 3;
constexpr int32_t ImagePlayerStand = 4;
constexpr int32_t ImagePlayerWalk = 5;
constexpr int32_t ImagePlayerJump = 6;
constexpr int32_t ImagePlayerRun = 7;
constexpr int32_t ImageOrb = 8;
constexpr int32_t ImagePixel = 9;

// Grabbed from the back buffer, not made from an image.
constexpr int32_t SpriteScreenGrab = 10;

// Sound load flag: keep the source and decode while playing.
constexpr int32_t SoundStreamed = 1;

enum AssetKind : int32_t {
    AssetSound,        // loaded through the index with its load flags
    AssetImage,        // loaded through the index
    AssetCreatedImage, // made, not loaded: one opaque black pixel, 32 bits deep
};

struct AssetSpec {
    AssetKind kind;
    int32_t number;   // sound or image number
    const char* name; // logical name in the asset index; null for a created image
    int32_t flags;    // sound load flags
};

// The whole asset table, in the order LoadAssets loads it.
constexpr AssetSpec AssetTable[] = {
    {AssetSound, SoundMusic, "sounds\\music\\turmoil_short.ogg", SoundStreamed},
    {AssetSound, SoundClick, "sounds\\click.wav", 0},
    {AssetSound, SoundLaunch, "sounds\\launch.wav", 0},
    {AssetSound, SoundHit, "sounds\\hit.wav", 0},
    {AssetImage, ImagePlayerCollision, "textures\\player\\collision.png", 0},
    {AssetImage, ImageLevelCollision, "maps\\testlevel\\collision.png", 0},
    {AssetImage, ImageLevelColor, "maps\\testlevel\\color.png", 0},
    {AssetImage, ImagePlayerStand, "textures\\player\\stand.png", 0},
    {AssetImage, ImagePlayerWalk, "textures\\player\\walk.png", 0},
    {AssetImage, ImagePlayerJump, "textures\\player\\jump.png", 0},
    {AssetImage, ImagePlayerRun, "textures\\player\\run.png", 0},
    {AssetImage, ImageOrb, "textures\\orb.png", 0},
    {AssetCreatedImage, ImagePixel, nullptr, 0},
};

// Loads sound `sound` from the asset `name` (lower-cased, then looked up);
// `flags` go to the platform unchanged. Non-zero when loaded, 0 when the name
// is missing or the data does not load (the number then stays empty).
int32_t LoadIndexedSound(const AssetMap& index, int32_t sound, const std::string& name,
                         int32_t flags);

// The same for image `image`.
int32_t LoadIndexedImage(const AssetMap& index, int32_t image, const std::string& name);

// Starts the platform's media services, switches to single precision and
// loads AssetTable from the global AssetIndex in its order, ignoring every
// failure; image 9 is always created.
void LoadAssets();
