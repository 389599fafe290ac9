// The asset index: logical asset names (relative path, lower case, "\"
// separators) mapped to a loose file or a zip pack entry.
#pragma once
#include <cstdint>
#include <string>
#include <unordered_map>

struct AssetEntry {
    int pack = 0;       // open zip pack holding the entry, 0 for a loose file
    std::string source; // absolute path of a loose file, or the entry name in the pack
    int32_t size = 0;   // low 32 bits of the (uncompressed) size
};

using AssetMap = std::unordered_map<std::string, AssetEntry>;

extern AssetMap AssetIndex;

// Directory entries and pack entries indexed, all data roots together: once
// they are spent indexing stops, whatever is left unlisted.
constexpr int64_t MaxIndexEntries = int64_t{1} << 14;

// Empties the global index, gives it its 512 buckets and the whole entry
// budget back.
void CreateAssetIndex();

// Adds the directory `path` (relative to the current directory, "" or ending
// in "\") and everything below it to `index`; zip packs are opened in the
// first `packDepth` levels. Each real directory (by device and node) is
// entered once, at the first path that reaches it, so links cost what the
// directories behind them cost. Every entry listed and every entry a pack
// declares is taken from MaxIndexEntries; a pack that declares more than is
// left is not opened. Reports nothing, never fails.
void IndexDirectory(AssetMap& index, const std::string& path, int32_t packDepth);
