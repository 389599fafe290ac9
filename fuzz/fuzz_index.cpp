// libFuzzer target: the asset index over a small folder tree built from the
// input (FuzzTree.h: folders, files, links inside the tree, zip packs), with
// zip packs opened, then every entry read back as the loaders would.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "FuzzTree.h"
#include "IndexedFile.h"
#include "platform/PlatformFiles.h"
#include "platform/PlatformZip.h"

namespace {
std::string Scratch;
std::string Start;
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    char folder[] = "/tmp/vrem-fuzz-index-XXXXXX";
    if (!mkdtemp(folder)) std::abort();
    Scratch = folder;
    Start = PlatCurrentDir();
    std::atexit([] {
        std::error_code ec;
        std::filesystem::remove_all(Scratch, ec);
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string root = Scratch + "/root";
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
    std::filesystem::create_directories(root, ec);
    fuzztree::Build(data, size, root);
    CreateAssetIndex();
    if (PlatSetCurrentDir(root)) {
        IndexDirectory(AssetIndex, "", 16);
        PlatSetCurrentDir(Start);
    }
    std::string bytes;
    for (const auto& [key, entry] : AssetIndex) {
        if (entry.pack == 0) {
            PlatReadFile(entry.source, &bytes);
        } else if (entry.size > 0 && entry.size <= (1 << 20)) {
            bytes.assign(static_cast<size_t>(entry.size), '\0');
            PlatZipRead(entry.pack, bytes.data(), entry.size, entry.source);
        }
    }
    PlatZipCloseAll();
    CreateAssetIndex();
    return 0;
}
