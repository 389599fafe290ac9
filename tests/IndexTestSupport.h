// What the asset index tests of every system share: a fresh folder as the
// current directory, and the index's keys and bytes as the loaders see them.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "IndexedFile.h"
#include "TestSupport.h"
#include "platform/PlatformFiles.h"
#include "platform/PlatformZip.h"

namespace index_test {

// The bytes an index entry stands for, read the way the loaders read them;
// "<unreadable>" when they cannot be read.
inline std::string ReadAsset(const AssetEntry& entry) {
    if (entry.pack == 0) {
        std::string bytes;
        return PlatReadFile(entry.source, &bytes) ? bytes : "<unreadable>";
    }
    if (entry.size < 0) return "<unreadable>";
    std::string buffer(static_cast<size_t>(entry.size), '\0');
    int64_t got = PlatZipRead(entry.pack, buffer.data(), entry.size, entry.source);
    if (got < 0) return "<unreadable>";
    buffer.resize(static_cast<size_t>(got));
    return buffer;
}

// Returns `names` in sorted order.
inline std::vector<std::string> Sorted(std::vector<std::string> names) {
    std::sort(names.begin(), names.end());
    return names;
}

// Returns the keys of `index`, sorted.
inline std::vector<std::string> Keys(const AssetMap& index) {
    std::vector<std::string> keys;
    for (const auto& [key, entry] : index) keys.push_back(key);
    return Sorted(keys);
}

// Names of a folder in the order the platform's listing gives them, which
// is the order the index meets them in.
inline std::vector<std::string> ListingOrder(const std::string& dir) {
    std::vector<std::string> names;
    PlatDirListing* listing = PlatDirStart(dir, "*");
    while (PlatDirNext(listing)) names.push_back(PlatDirName(listing));
    PlatDirFinish(listing);
    return names;
}

// Returns `length` bytes that do not repeat quickly, varied by `seed`.
inline std::string Pattern(size_t length, unsigned seed) {
    std::string text(length, '\0');
    for (size_t i = 0; i < length; i++) text[i] = static_cast<char>((i * 131 + seed * 7) % 251);
    return text;
}

// Each test works in a fresh folder that is the current directory; the
// previous current directory comes back and every pack closes afterwards.
class IndexTest : public ::testing::Test {
  protected:
    void SetUp() override {
        saved = PlatCurrentDir();
        ASSERT_TRUE(PlatSetCurrentDir(root.path));
        cwd = PlatCurrentDir();
    }
    void TearDown() override {
        PlatSetCurrentDir(saved);
        PlatZipCloseAll();
    }
    // Returns the absolute path of `relative` inside the test folder.
    std::string At(const std::string& relative) const { return root.path + "/" + relative; }
    // Indexes the folder `relative` as a data root, as "ld:" does.
    void IndexRoot(const std::string& relative, int32_t packDepth = 16) {
        ASSERT_TRUE(PlatSetCurrentDir(At(relative)));
        IndexDirectory(index, "", packDepth);
        ASSERT_TRUE(PlatSetCurrentDir(root.path));
    }
    // Returns the entry under `key`, or null.
    const AssetEntry* Find(const std::string& key) const {
        auto it = index.find(key);
        return it == index.end() ? nullptr : &it->second;
    }

    TempDir root;
    std::string saved;
    std::string cwd; // the test folder as the platform reports it, ending in its separator
    AssetMap index;
};

} // namespace index_test
