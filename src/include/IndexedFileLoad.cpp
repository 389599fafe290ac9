// Loading the fixed sounds and images by logical name, from loose files or
// zip packs.
#include "AssetTable.h"

#include "SinglePrecisionFloat.h"
#include "platform/PlatformFiles.h"
#include "platform/PlatformImage.h"
#include "platform/PlatformKeyboard.h"
#include "platform/PlatformLimits.h"
#include "platform/PlatformSound.h"
#include "platform/PlatformSprite.h"
#include "platform/PlatformZip.h"

#include <cstdlib>
#include <iterator>
#include <map>
#include <memory>
#include <vector>

namespace {

// A pack entry is read only within the platform's file budget; a larger
// declared size fails before any memory is reserved for it.
constexpr int64_t MaxPackedSize = PlatFileMaxBytes;

struct FreeBlock {
    void operator()(void* block) const { std::free(block); }
};
using Block = std::unique_ptr<void, FreeBlock>;

// Pack buffers of streamed sounds: the sound reads its block while it plays,
// so each lives as long as the sound under its number. Never destroyed, so
// that no exit path frees a block the audio thread may still be reading.
std::map<int32_t, Block>& StreamBlocks() {
    static auto* blocks = new std::map<int32_t, Block>;
    return *blocks;
}

// The index entry for `name` after lower-casing, or null.
const AssetEntry* FindAsset(const AssetMap& index, const std::string& name) {
    auto it = index.find(PlatLowerCase(name));
    return it == index.end() ? nullptr : &it->second;
}

// A zero-filled block of exactly the entry's size holding the entry as far as
// it could be read; null for an unusable size or when memory is short.
Block ReadPacked(const AssetEntry& entry) {
    if (entry.size <= 0 || entry.size > MaxPackedSize) return nullptr;
    Block block(std::calloc(static_cast<size_t>(entry.size), 1));
    if (block) PlatZipRead(entry.pack, block.get(), entry.size, entry.source);
    return block;
}

} // namespace

int32_t LoadIndexedSound(const AssetMap& index, int32_t sound, const std::string& name,
                         int32_t flags) {
    const AssetEntry* entry = FindAsset(index, name);
    if (!entry) return 0;
    bool loaded = false;
    Block block;
    if (entry->pack == 0) {
        loaded = PlatSoundLoadFile(sound, entry->source, flags);
    } else {
        // Without a block the load of nothing fails and empties the number.
        block = ReadPacked(*entry);
        loaded = PlatSoundLoadMemory(sound, block.get(), block ? entry->size : 0, flags);
    }
    // The load has replaced the number's earlier sound, and with it the need
    // for that sound's block.
    StreamBlocks().erase(sound);
    if (loaded && block && PlatSoundIsStreamed(sound)) StreamBlocks()[sound] = std::move(block);
    return loaded ? 1 : 0;
}

int32_t LoadIndexedImage(const AssetMap& index, int32_t image, const std::string& name) {
    const AssetEntry* entry = FindAsset(index, name);
    if (!entry) return 0;
    if (entry->pack == 0) return PlatImageLoadFile(image, entry->source) ? 1 : 0;
    Block block = ReadPacked(*entry);
    return PlatImageLoadMemory(image, block.get(), block ? entry->size : 0) ? 1 : 0;
}

// Loads the run of images in the asset table from `first` on in one call,
// so that the platform may decode them side by side: each loads as
// LoadIndexedImage would in turn. Returns the index after the run.
static size_t LoadImageRun(size_t first) {
    size_t end = first;
    while (end < std::size(AssetTable) && AssetTable[end].kind == AssetImage) ++end;
    // Each image's bytes, from a loose file or a pack entry; sized once, so
    // that the items can point into them.
    std::vector<std::string> loose(end - first);
    std::vector<Block> packed(end - first);
    std::vector<PlatImageBytes> items;
    for (size_t k = 0; k < end - first; ++k) {
        const AssetSpec& asset = AssetTable[first + k];
        // A name not in the index leaves its number as it was.
        const AssetEntry* entry = FindAsset(AssetIndex, asset.name);
        if (!entry) continue;
        // Bytes that cannot be read load as nothing, which fails and empties
        // the number.
        PlatImageBytes item{asset.number, nullptr, 0};
        if (entry->pack == 0) {
            if (PlatReadFile(entry->source, &loose[k], PlatFileMaxBytes))
                item = {asset.number, loose[k].data(), static_cast<int64_t>(loose[k].size())};
        } else if ((packed[k] = ReadPacked(*entry))) {
            item = {asset.number, packed[k].get(), entry->size};
        }
        items.push_back(item);
    }
    const std::unique_ptr<bool[]> loaded(new bool[items.size()]);
    PlatImagesLoadMemory(items.data(), items.size(), loaded.get());
    return end;
}

// Starts the sprite back-end, sound and keyboard and registers the PNG and
// Ogg Vorbis decoders. The sprite back-end starts before any window opens: it
// may need its own kind of window.
static void StartMediaServices() {
    PlatSpriteInit();
    PlatSoundInit();
    PlatKeyboardInit();
    PlatImageRegisterPng();
    PlatSoundRegisterOgg();
}

void LoadAssets() {
    StartMediaServices();
    SetSinglePrecision(1);
    for (size_t i = 0; i < std::size(AssetTable);) {
        const AssetSpec& asset = AssetTable[i];
        switch (asset.kind) {
        case AssetSound:
            LoadIndexedSound(AssetIndex, asset.number, asset.name, asset.flags);
            break;
        case AssetImage:
            i = LoadImageRun(i);
            continue;
        case AssetCreatedImage:
            PlatImageCreate(asset.number, 1, 1, 32);
            break;
        }
        ++i;
    }
}
