// Reading the entries of the packs the index opened: every length, sizes
// the headers lie about, damaged data, names and handles that match nothing,
// and packs whose file has gone.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "IndexTestSupport.h"
#include "IndexedFile.h"
#include "TestSupport.h"
#include "ZipTestFiles.h"
#include "platform/PlatformZip.h"

namespace fs = std::filesystem;
using namespace index_test;

namespace {

// Offset of the stored data of the entry `name` (its local header's end).
size_t EntryDataOffset(const std::string& bytes, const std::string& name) {
    // Tries every offset for the ZIP local-header signature. A header has 30 fixed bytes, so the
    // loop stops once fewer remain. The name length sits little-endian in bytes 26 and 27, and the
    // extra-field length in bytes 28 and 29.
    for (size_t at = 0; at + 30 <= bytes.size(); at++) {
        if (bytes.compare(at, 4, "PK\x03\x04") != 0) continue;
        size_t nameLength = static_cast<unsigned char>(bytes[at + 26]) |
                            static_cast<unsigned char>(bytes[at + 27]) << 8;
        size_t extraLength = static_cast<unsigned char>(bytes[at + 28]) |
                             static_cast<unsigned char>(bytes[at + 29]) << 8;
        // Matches only when the full name of this header equals `name`. Example: a header at 0
        // named "stored.bin" (10 bytes) with no extra field gives 0 + 30 + 10 + 0 = 40.
        if (bytes.compare(at + 30, nameLength, name) == 0)
            return at + 30 + nameLength + extraLength;
    }
    // No local header carries `name`, so the callers assert against npos.
    return std::string::npos;
}

TEST_F(IndexTest, PacksStayOpenAfterTheirFileGoes) {
    MakeZip(At("keep.zip"), {{"kept.txt", "still here", true}});
    IndexDirectory(index, "", 16);
    const AssetEntry* e = Find("kept.txt");
    ASSERT_NE(e, nullptr);
    // Moved away and deleted, another file under its name: on Windows too,
    // where an open file can be moved and deleted but its name stays taken
    // until the deletion is done.
    fs::rename(At("keep.zip"), At("moved.zip"));
    fs::remove(At("moved.zip"));
    WriteFile(At("keep.zip"), "replaced by garbage");
    // The entry was found before the file was moved, deleted and replaced, so its content must
    // still come from the pack opened at indexing.
    EXPECT_EQ(ReadAsset(*e), "still here");
}

// `declared` is the size written into the archive and `kept` is what the index stores. 0xFFFFFFF0
// seen as int32 is -16, and 0x7FFFFFF0 fits as it is. The real data is always 3000 bytes.
TEST_F(IndexTest, WrongDeclaredEntrySizesAreReadSafely) {
    struct Case {
        uint32_t declared;
        int32_t kept;
    } cases[] = {{0xFFFFFFF0u, -16}, {0x7FFFFFF0u, 0x7FFFFFF0}, {100, 100}};
    std::string data = Pattern(3000, 3);
    for (const Case& c : cases) {
        PlatZipCloseAll();
        index.clear();
        MakeZip(At("huge.zip"), {{.name = "huge.bin", .data = data, .declared = c.declared}});
        IndexDirectory(index, "", 16);
        const AssetEntry* e = Find("huge.bin");
        ASSERT_NE(e, nullptr) << c.declared;
        EXPECT_EQ(e->size, c.kept);
        // Read as the loaders do, at most the declared size (within reason).
        int64_t length = c.kept > 0 && c.kept < 65536 ? c.kept : 65536;
        // The filler runs past the largest `length` (65536), so any write beyond the requested
        // length stays visible.
        std::string buffer(70000, '\x5a');
        int64_t got = PlatZipRead(e->pack, buffer.data(), length, e->source);
        // A declared size that does not match the data must never yield a full read: the read
        // either fails or comes up short.
        EXPECT_TRUE(got == -1 || got < length) << c.declared << " gave " << got;
        EXPECT_EQ(buffer.find_first_not_of('\x5a', static_cast<size_t>(length)), std::string::npos);
    }
}

TEST_F(IndexTest, DamagedEntryDataIsNotPassedOn) {
    std::string stored = Pattern(4000, 4), deflated = Pattern(30000, 5);
    MakeZip(At("damaged.zip"), {{"stored.bin", stored}, {"deflated.bin", deflated, true}});
    std::string bytes = ReadFileBytes(At("damaged.zip"));
    size_t s = EntryDataOffset(bytes, "stored.bin"), d = EntryDataOffset(bytes, "deflated.bin");
    ASSERT_NE(s, std::string::npos);
    ASSERT_NE(d, std::string::npos);
    // One bit flips 100 bytes into the stored data. Sizes and layout stay as they were, but the
    // content no longer matches the archive.
    bytes[s + 100] ^= 0x01;
    // Zeroes 40 bytes of the deflated stream, starting 20 bytes in.
    for (size_t i = d + 20; i < d + 60; i++) bytes[i] = '\x00';
    WriteFile(At("damaged.zip"), bytes);
    IndexDirectory(index, "", 16);

    for (const char* key : {"stored.bin", "deflated.bin"}) {
        const AssetEntry* e = Find(key);
        ASSERT_NE(e, nullptr) << key;
        std::string buffer(static_cast<size_t>(e->size) + 16, '\0');
        int64_t got = PlatZipRead(e->pack, buffer.data(), e->size, e->source);
        // Each damaged entry must fail or stop short of its size, never report a full read.
        EXPECT_TRUE(got == -1 || got < e->size) << key << " gave " << got;
    }
}

TEST_F(IndexTest, PackReadsStayInsideTheBuffer) {
    std::string small = "hello world", big = Pattern(100000, 6);
    MakeZip(At("r.zip"), {{"small.txt", small}, {"dir/big.bin", big, true}});
    int pack = PlatZipOpen("r.zip");
    ASSERT_GT(pack, 0);
    struct Case {
        const char* name;
        int64_t length;
        int64_t result;
        const std::string* data;
    } cases[] = {
        {"small.txt", -1, -1, nullptr},
        {"small.txt", 0, 0, &small},
        {"small.txt", 5, 5, &small},
        {"small.txt", 11, 11, &small},
        {"small.txt", 500, 11, &small},
        {"dir/big.bin", 4096, 4096, &big},
        {"dir/big.bin", 100000, 100000, &big},
        {"dir/big.bin", 100001, 100000, &big},
        {"SMALL.TXT", 100, -1, nullptr},
        {"dir\\big.bin", 100, -1, nullptr},
        {"dir/", 100, -1, nullptr},
        {"", 100, -1, nullptr},
    };
    // Each case gets a fresh filler buffer. A read is capped at the entry size (500 gives 11), a
    // negative length fails, and a name must match exactly: case, separator, a bare directory and
    // the empty name all give -1.
    for (const Case& c : cases) {
        std::string buffer(200000, '\x77');
        int64_t got = PlatZipRead(pack, buffer.data(), c.length, c.name);
        EXPECT_EQ(got, c.result) << c.name << " " << c.length;
        if (c.data && got >= 0) {
            EXPECT_EQ(buffer.substr(0, static_cast<size_t>(got)),
                      c.data->substr(0, static_cast<size_t>(got)));
        }
        // Nothing at or past the returned count may change. A failed read must leave the whole
        // buffer alone.
        size_t untouched = static_cast<size_t>(std::max<int64_t>(got, 0));
        EXPECT_EQ(buffer.find_first_not_of('\x77', untouched), std::string::npos)
            << c.name << " " << c.length;
    }
    char buffer[16];
    // Handles tried: zero, negative, one past the only open pack, and far out of range.
    for (int bad : {0, -3, pack + 1, 9999})
        EXPECT_EQ(PlatZipRead(bad, buffer, 16, "small.txt"), -1) << bad;
    EXPECT_EQ(PlatZipRead(pack, nullptr, 16, "small.txt"), -1);
    // The name holds an embedded NUL, so it must be matched as all 11 bytes, not cut at the NUL.
    EXPECT_EQ(PlatZipRead(pack, buffer, 16, std::string("small.txt\0x", 11)), -1);

    // Listing a handle that names no pack gives nothing.
    PlatZipFirstEntry(0);
    EXPECT_FALSE(PlatZipNextEntry(0));
    EXPECT_EQ(PlatZipEntryName(9999), "");
    EXPECT_EQ(PlatZipEntrySize(-1), 0);
    PlatZipCloseAll();
    // Closing all packs invalidates a handle that read successfully before.
    EXPECT_EQ(PlatZipRead(pack, buffer, 16, "small.txt"), -1);
}

TEST_F(IndexTest, PackListingWalksEveryEntryOnce) {
    MakeZip(At("l.zip"), {{"a/", ""}, {"a/one", "1"}, {"two", "22", true}});
    int pack = PlatZipOpen("l.zip");
    ASSERT_GT(pack, 0);
    // A second pass shows that PlatZipFirstEntry restarts the walk from the beginning.
    for (int pass = 0; pass < 2; pass++) {
        PlatZipFirstEntry(pack);
        std::vector<std::string> seen;
        while (PlatZipNextEntry(pack))
            seen.push_back(PlatZipEntryName(pack) +
                           (PlatZipEntryIsDirectory(pack) ? " dir " : " ") +
                           std::to_string(PlatZipEntrySize(pack)));
        // Entries come in archive order, the "a/" entry is marked as a directory, and the sizes
        // are uncompressed ("two" is deflated but still reports 2).
        EXPECT_EQ(seen, (std::vector<std::string>{"a/ dir 0", "a/one 1", "two 2"}));
        // Past the last entry, the walk stays ended and no current name remains.
        EXPECT_FALSE(PlatZipNextEntry(pack));
        EXPECT_EQ(PlatZipEntryName(pack), "");
    }
}

} // namespace
