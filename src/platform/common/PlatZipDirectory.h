// The size of a zip archive's central directory, checked before libzip reads
// it: libzip takes the whole directory into memory on opening, once for every
// end record it finds in the archive's last 64 KiB.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>

// Reads `count` bytes at `at` into `out`; false when they cannot all be read.
using ZipReadAt = std::function<bool(int64_t at, void* out, size_t count)>;

// True when the end records libzip would try in an archive of `size` bytes
// declare, all together, at most `maxEntries` entries and `maxBytes` bytes of
// central directory; false too when the archive's end cannot be read.
bool ZipDirectoryWithin(const ZipReadAt& readAt, int64_t size, int64_t maxEntries,
                        int64_t maxBytes);
