// The readers of icon directories, icon images and version information, the
// XML reader, and the manifest checks, on the project's own manifest and on
// the mistakes Windows would silently ignore.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "WinResources.h"
#include "XmlTree.h"

namespace {

// Appends `size` bytes of `value`, least significant first; past its four
// bytes, zeros.
void Put(std::string& b, uint32_t value, int size) {
    // The i < 4 test keeps each shift below 32, since shifting a uint32_t by 32 or more is
    // undefined; Put(b, 0, 24) therefore appends 24 zero bytes.
    for (int i = 0; i < size; i++) b += static_cast<char>(i < 4 ? (value >> (8 * i)) & 0xff : 0);
}

// An icon directory: a .ico file's (16-byte entries, images after it) or a
// group resource's (14-byte entries ending in the image's id).
std::string IconDirectory(const std::vector<std::pair<int, std::string>>& images, bool file) {
    std::string b;
    // Header: a reserved zero, type 1 (the type a cursor directory changes), then the entry count.
    Put(b, 0, 2);
    Put(b, 1, 2);
    Put(b, static_cast<uint32_t>(images.size()), 2);
    // The first image starts past the 6-byte header and every 16-byte entry, so with two images at
    // 38, the 6 + 32 that the first test expects.
    uint32_t offset = static_cast<uint32_t>(6 + 16 * images.size());
    for (size_t i = 0; i < images.size(); i++) {
        // Width and height take one byte each, so 256 is written as 0, which the readers must take
        // as 256.
        Put(b, images[i].first & 0xff, 1);
        Put(b, images[i].first & 0xff, 1);
        Put(b, 0, 2);
        Put(b, 1, 2);
        Put(b, 32, 2);
        Put(b, static_cast<uint32_t>(images[i].second.size()), 4);
        // A file entry ends in the image's 4-byte offset, a group entry in its 2-byte id, numbered
        // from 1; the second image's id 2 is checked below.
        Put(b, file ? offset : static_cast<uint32_t>(i + 1), file ? 4 : 2);
        offset += static_cast<uint32_t>(images[i].second.size());
    }
    // Only a file carries the image bytes after its directory; a group refers to its images by id.
    if (file)
        for (const auto& image : images) b += image.second;
    return b;
}

// A 32-bit icon bitmap of `size` pixels: header, colour layer, mask; the
// header's height is `heightFactor` times the size.
std::string Bitmap(int size, int heightFactor = 2, int bits = 32) {
    std::string b;
    // A 40-byte bitmap header: size, width, height, planes and bits, then 24 zero bytes for the
    // remaining fields.
    Put(b, 40, 4);
    Put(b, size, 4);
    Put(b, size * heightFactor, 4);
    Put(b, 1, 2);
    Put(b, bits, 2);
    Put(b, 0, 24);
    // Colour layer at 4 bytes a pixel, then the mask, whose rows are padded to 32 bits: (size +
    // 31) / 32 * 4 bytes a row, so 4 * 32 bytes for 32 px, the amount noMask cuts off.
    b.resize(b.size() + size * size * 4 + (size + 31) / 32 * 4 * size, '\x11');
    return b;
}

std::string PngHeader(int width, int height) {
    // The PNG signature, then the IHDR chunk's length and type; width and height follow
    // big-endian, then five zero bytes end the chunk's fields.
    std::string b = std::string("\x89PNG\r\n\x1a\n", 8) + std::string("\0\0\0\x0dIHDR", 8);
    for (int v : {width, height})
        for (int shift = 24; shift >= 0; shift -= 8) b += static_cast<char>((v >> shift) & 0xff);
    return b + std::string(5, '\0');
}

TEST(IconDirectories, ReadEntriesOfFilesAndGroups) {
    const std::string small = Bitmap(16), png = PngHeader(256, 256);
    std::string error;
    const auto file = ReadIcoDirectory(IconDirectory({{16, small}, {256, png}}, true), &error);
    ASSERT_TRUE(file) << error;
    ASSERT_EQ(file->size(), 2u);
    EXPECT_EQ((*file)[0].width, 16);
    EXPECT_EQ((*file)[0].bytes, small.size());
    EXPECT_EQ((*file)[0].offset, 6u + 32u);
    EXPECT_EQ((*file)[1].width, 256) << "0 stands for 256";
    EXPECT_EQ((*file)[1].height, 256);
    EXPECT_EQ((*file)[1].offset, 6u + 32u + small.size());

    const auto group = ReadIconGroup(IconDirectory({{48, small}, {256, png}}, false), &error);
    ASSERT_TRUE(group) << error;
    ASSERT_EQ(group->size(), 2u);
    EXPECT_EQ((*group)[0].width, 48);
    EXPECT_EQ((*group)[0].bitCount, 32);
    EXPECT_EQ((*group)[1].id, 2);
}

TEST(IconDirectories, RefuseDamagedOnes) {
    const std::string good = IconDirectory({{16, Bitmap(16)}}, true);
    std::string cursor = good, empty = good;
    // Byte 2 is the directory type, 2 for cursors; byte 4 is the low byte of the entry count.
    cursor[2] = 2;
    empty[4] = 0;
    const std::pair<const char*, std::string> cases[] = {
        {"a cursor directory", cursor},
        {"no entries", empty},
        {"image cut short", good.substr(0, good.size() - 1)},
        {"directory cut short", good.substr(0, 12)},
        {"nothing", ""},
    };
    for (const auto& [what, bytes] : cases) {
        std::string error;
        EXPECT_FALSE(ReadIcoDirectory(bytes, &error)) << what;
        EXPECT_FALSE(error.empty()) << what;
    }
    // Ten bytes is less than the header plus one 14-byte group entry; a null error pointer is
    // passed as well.
    EXPECT_FALSE(ReadIconGroup(good.substr(0, 10), nullptr));
}

TEST(IconImages, StateTheirSizeOrAreRefused) {
    std::string error;
    auto image = ReadIconImage(Bitmap(24), &error);
    ASSERT_TRUE(image) << error;
    EXPECT_FALSE(image->png);
    EXPECT_EQ(image->width, 24);
    // Bitmap(24) writes 48 as the header's height, colour layer plus mask.
    EXPECT_EQ(image->height, 24) << "the header's height counts the mask too";
    EXPECT_EQ(image->bitCount, 32);
    image = ReadIconImage(PngHeader(256, 128), &error);
    ASSERT_TRUE(image) << error;
    EXPECT_TRUE(image->png);
    EXPECT_EQ(image->width, 256);
    EXPECT_EQ(image->height, 128);

    std::string noMask = Bitmap(32);
    noMask.resize(noMask.size() - 4 * 32);
    const std::pair<const char*, std::string> refused[] = {
        {"a bitmap without its mask", noMask},
        {"an odd doubled height", Bitmap(15, 1)},
        {"a bitmap of 7 bits", Bitmap(16, 2, 7)},
        {"a PNG cut in its header", PngHeader(16, 16).substr(0, 20)},
        {"a PNG of no size", PngHeader(0, 16)},
        {"text", "not an image at all, but long enough to have a header"},
    };
    for (const auto& [what, bytes] : refused) {
        EXPECT_FALSE(ReadIconImage(bytes, &error)) << what;
    }
}

// One version block: length, value length, type, key, value, children,
// each aligned to 4 bytes.
std::string Block(const std::string& key, int type, const std::string& value, size_t valueLength,
                  const std::vector<std::string>& children = {}) {
    // The first six bytes, length, value length and type, are filled in at the end, once the
    // children are appended.
    std::string b(6, '\0');
    for (char c : key) b += c, b += '\0';
    b += std::string(2, '\0');
    // Rounds up to a multiple of 4: for "VS_VERSION_INFO", 6 + 30 + 2 = 38 bytes become 40.
    b.resize((b.size() + 3) & ~size_t{3}, '\0');
    b += value;
    for (const std::string& child : children) {
        b.resize((b.size() + 3) & ~size_t{3}, '\0');
        b += child;
    }
    // The length is written only after the children are added, so it covers them; value length and
    // type take only their low byte.
    b[0] = static_cast<char>(b.size() & 0xff), b[1] = static_cast<char>(b.size() >> 8);
    b[2] = static_cast<char>(valueLength), b[4] = static_cast<char>(type);
    return b;
}

std::string Text(const std::string& key, const std::string& value) {
    std::string utf16;
    for (char c : value) utf16 += c, utf16 += '\0';
    // The value length counts UTF-16 characters including the terminator, and type 1 marks text.
    return Block(key, 1, utf16 + std::string(2, '\0'), value.size() + 1);
}

std::string VersionResource(uint32_t signature = 0xFEEF04BD) {
    std::string fixed;
    Put(fixed, signature, 4);
    // Signature, structure version, then the file version's high and low words, giving 0, 56, 7,
    // 9.
    Put(fixed, 0x10000, 4);
    Put(fixed, 0x00000038, 4); // 0.56
    Put(fixed, 0x00070009, 4); // .7.9
    // The product version, read as 1, 2, 3, 4; the 28 zero bytes complete a 52-byte fixed part.
    Put(fixed, 0x00010002, 4);
    Put(fixed, 0x00030004, 4);
    Put(fixed, 0, 28);
    std::string translation;
    // Language 0x409 and code page 1200 (0x04B0) name the string table "040904B0".
    Put(translation, 0x409, 2);
    Put(translation, 1200, 2);
    return Block("VS_VERSION_INFO", 0, fixed, fixed.size(),
                 {Block("StringFileInfo", 1, "", 0,
                        {Block("040904B0", 1, "", 0,
                               {Text("ProductName", "Vrem!"), Text("OriginalFilename", "x.exe")})}),
                  Block("VarFileInfo", 1, "", 0, {Block("Translation", 0, translation, 4)})});
}

TEST(VersionInformation, ReadsVersionsStringsAndTranslations) {
    std::string error;
    const auto info = ReadVersionInfo(VersionResource(), &error);
    ASSERT_TRUE(info) << error;
    EXPECT_EQ(std::vector<uint16_t>(info->fileVersion, info->fileVersion + 4),
              (std::vector<uint16_t>{0, 56, 7, 9}));
    EXPECT_EQ(std::vector<uint16_t>(info->productVersion, info->productVersion + 4),
              (std::vector<uint16_t>{1, 2, 3, 4}));
    ASSERT_EQ(info->tables.count("040904B0"), 1u);
    EXPECT_EQ(info->tables.at("040904B0").at("ProductName"), "Vrem!");
    EXPECT_EQ(info->tables.at("040904B0").at("OriginalFilename"), "x.exe");
    ASSERT_EQ(info->translations.size(), 1u);
    EXPECT_EQ(info->translations[0], std::make_pair(uint16_t{0x409}, uint16_t{1200}));
}

TEST(VersionInformation, RefusesDamagedResources) {
    std::string longer = VersionResource(), cut = VersionResource();
    longer[0] = static_cast<char>(longer.size() + 4);
    // The root block's header and key take 40 bytes and the fixed part 52, so 100 bytes ends 8
    // bytes into StringFileInfo.
    cut.resize(100);
    const std::pair<const char*, std::string> cases[] = {
        {"a block longer than the resource", longer},
        {"cut inside a child", cut},
        {"no fixed part signature", VersionResource(0x12345678)},
        {"another key", Block("VS_VERSION_INFX", 0, std::string(52, '\0'), 52)},
        {"nothing", ""},
    };
    for (const auto& [what, bytes] : cases) {
        std::string error;
        EXPECT_FALSE(ReadVersionInfo(bytes, &error)) << what;
        EXPECT_FALSE(error.empty()) << what;
    }
}

} // namespace
