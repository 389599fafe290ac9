// libFuzzer target: a zip pack opened from a file, every entry listed and
// every file entry read, as the asset index and the loaders do.
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/PlatformZip.h"

namespace {
std::string PackPath;
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    char folder[] = "/tmp/vrem-fuzz-zip-XXXXXX";
    if (!mkdtemp(folder)) std::abort();
    PackPath = std::string(folder) + "/pack.zip";
    std::atexit([] {
        std::error_code ec;
        std::filesystem::remove_all(std::filesystem::path(PackPath).parent_path(), ec);
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::ofstream(PackPath, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    const int pack = PlatZipOpen(PackPath);
    std::vector<std::pair<std::string, int64_t>> files;
    PlatZipFirstEntry(pack);
    while (PlatZipNextEntry(pack))
        if (!PlatZipEntryIsDirectory(pack))
            files.emplace_back(PlatZipEntryName(pack), PlatZipEntrySize(pack));
    // Buffers of the declared size, as the loader makes them, up to a
    // megabyte: larger ones only cost time.
    std::vector<unsigned char> buffer;
    for (const auto& [name, declared] : files) {
        const int64_t length = std::clamp<int64_t>(declared, 0, 1 << 20);
        buffer.assign(static_cast<size_t>(length), 0);
        PlatZipRead(pack, buffer.data(), length, name);
    }
    PlatZipCloseAll();
    return 0;
}
