// What the generated-data tests share: the two data roots indexed as the
// game's start indexes them, and PNG and zip contents read a second way,
// with libpng and libzip.
#pragma once
#include <gtest/gtest.h>

#include <png.h>
#include <zip.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "IndexedFile.h"
#include "TestSupport.h"
#include "platform/PlatformFiles.h"
#include "platform/PlatformZip.h"

namespace datagen_test {

inline const std::string DataDir = std::string(VREM_BUILD_DIR) + "/data";

// A decoded image: pixels as 0xAABBGGRR, rows from the top.
struct Rgba {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
    uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// Returns the PNG decoded from `bytes`; an empty image when it does not decode.
inline Rgba DecodePng(const std::string& bytes) {
    Rgba out;
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return out;
    image.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> raw(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, raw.data(), 0, nullptr)) return out;
    out.width = static_cast<int>(image.width);
    out.height = static_cast<int>(image.height);
    out.pixels.resize(raw.size() / 4);
    for (size_t i = 0; i < out.pixels.size(); ++i)
        out.pixels[i] = raw[4 * i] | raw[4 * i + 1] << 8 | raw[4 * i + 2] << 16 |
                        static_cast<uint32_t>(raw[4 * i + 3]) << 24;
    return out;
}

// Returns the bytes of an entry of a zip file read with libzip; empty on failure.
inline std::string ZipEntry(const std::string& zipPath, const std::string& name) {
    int error = 0;
    zip_t* zip = zip_open(zipPath.c_str(), ZIP_RDONLY, &error);
    if (!zip) return {};
    std::string bytes;
    zip_stat_t st;
    if (zip_stat(zip, name.c_str(), 0, &st) == 0) {
        zip_file_t* file = zip_fopen(zip, name.c_str(), 0);
        if (file) {
            bytes.resize(st.size);
            if (zip_fread(file, bytes.data(), st.size) != static_cast<zip_int64_t>(st.size))
                bytes.clear();
            zip_fclose(file);
        }
    }
    zip_close(zip);
    return bytes;
}

// The two data roots indexed as the game's start does it ("ld:" each, in order).
class DataSet : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        CreateAssetIndex();
        std::string start = PlatCurrentDir();
        for (const char* root : {"base", "kl"}) {
            ASSERT_TRUE(PlatSetCurrentDir(DataDir + "/" + root));
            IndexDirectory(AssetIndex, "", 16);
            PlatSetCurrentDir(start);
        }
    }
    static void TearDownTestSuite() {
        AssetIndex.clear();
        PlatZipCloseAll();
    }
    // Returns the bytes the index leads to for a logical name; empty if absent.
    static std::string Asset(const std::string& name) {
        auto found = AssetIndex.find(name);
        if (found == AssetIndex.end()) return {};
        const AssetEntry& entry = found->second;
        std::string bytes;
        if (entry.pack == 0) {
            PlatReadFile(entry.source, &bytes);
        } else {
            bytes.resize(static_cast<size_t>(std::max(entry.size, 0)));
            if (PlatZipRead(entry.pack, bytes.data(), entry.size, entry.source) != entry.size)
                bytes.clear();
        }
        return bytes;
    }
};

} // namespace datagen_test
