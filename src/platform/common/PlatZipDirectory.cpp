// End records of zip archives, found and read the way libzip 1.7 finds them.
#include "common/PlatZipDirectory.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

constexpr int64_t EndLength = 22;     // end of central directory record
constexpr int64_t LocatorLength = 20; // zip64 end record locator
constexpr int64_t End64Length = 56;   // zip64 end record
constexpr int64_t MaxCommentLength = 65535;

// Little-endian value of `bytes` bytes at `p`.
uint64_t Le(const unsigned char* p, int bytes) {
    uint64_t v = 0;
    for (int i = bytes - 1; i >= 0; i--) v = v << 8 | p[i];
    return v;
}

struct Declared {
    uint64_t entries = 0;
    uint64_t bytes = 0;
};

// What the zip64 end record named by the locator `locator`, found at
// `locatorAt` in the archive, declares; nothing when libzip would not read it.
Declared Zip64Record(const ZipReadAt& readAt, const unsigned char* locator, int64_t locatorAt) {
    const uint64_t at = Le(locator + 8, 8);
    unsigned char record[End64Length];
    if (at > static_cast<uint64_t>(INT64_MAX) ||
        at + End64Length > static_cast<uint64_t>(locatorAt))
        return {};
    if (!readAt(static_cast<int64_t>(at), record, sizeof record) ||
        std::memcmp(record, "PK\x06\x06", 4) != 0)
        return {};
    const uint64_t onDisk = Le(record + 24, 8), total = Le(record + 32, 8);
    return {onDisk > total ? onDisk : total, Le(record + 40, 8)};
}

} // namespace

// Adds up what every end record in the archive's tail declares; see the header.
bool ZipDirectoryWithin(const ZipReadAt& readAt, int64_t size, int64_t maxEntries,
                        int64_t maxBytes) {
    if (size < EndLength) return false;
    const int64_t tailLength = std::min(size, MaxCommentLength + EndLength + LocatorLength);
    const int64_t tailAt = size - tailLength;
    std::vector<unsigned char> tail(static_cast<size_t>(tailLength));
    if (!readAt(tailAt, tail.data(), tail.size())) return false;
    // libzip leaves room for a locator before the first record it tries.
    const int64_t first =
        tailLength == MaxCommentLength + EndLength + LocatorLength ? LocatorLength : 0;
    uint64_t entries = 0, bytes = 0;
    for (int64_t p = first; p + EndLength <= tailLength; p++) {
        const unsigned char* end = tail.data() + p;
        if (std::memcmp(end, "PK\x05\x06", 4) != 0) continue;
        Declared d;
        if (p >= LocatorLength && std::memcmp(end - LocatorLength, "PK\x06\x07", 4) == 0) {
            d = Zip64Record(readAt, end - LocatorLength, tailAt + p - LocatorLength);
        } else {
            const uint64_t onDisk = Le(end + 8, 2), total = Le(end + 10, 2);
            d = {onDisk > total ? onDisk : total, Le(end + 12, 4)};
        }
        // Each sum stays below 2^64: both limits are far smaller.
        if (d.entries > static_cast<uint64_t>(maxEntries) ||
            d.bytes > static_cast<uint64_t>(maxBytes))
            return false;
        entries += d.entries;
        bytes += d.bytes;
        if (entries > static_cast<uint64_t>(maxEntries) || bytes > static_cast<uint64_t>(maxBytes))
            return false;
    }
    return true;
}
