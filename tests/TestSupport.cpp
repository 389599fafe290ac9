// Scratch folders and files, the same on every system.
#include "TestSupport.h"

#include <cstdlib>
#ifdef _WIN32
#include <windows.h>

#include <psapi.h>
#else
#include <sys/resource.h>
#endif
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>

namespace fs = std::filesystem;

TempDir::TempDir() {
    std::random_device random;
    const fs::path base = fs::temp_directory_path();
    // Up to 100 random names are tried. create_directory returns false for a name that already
    // exists, so a clash moves on to the next number, and a throw follows only after 100 failures.
    for (int attempt = 0; attempt < 100; attempt++) {
        const fs::path candidate = base / ("vrem-test-" + std::to_string(random()));
        std::error_code ec;
        if (fs::create_directory(candidate, ec)) {
            path = candidate.string();
            return;
        }
    }
    throw std::runtime_error("cannot make a scratch folder");
}

TempDir::~TempDir() {
    // Every error goes into ec and is ignored, so the destructor does not throw.
    std::error_code ec;
    // Tests may leave folders without permissions; give them back first.
    for (auto it = fs::recursive_directory_iterator(
             path, fs::directory_options::skip_permission_denied, ec);
         it != fs::recursive_directory_iterator(); it.increment(ec)) {
        // Owner permissions are added back because remove_all cannot enter or empty a folder
        // without them. Symlinks are skipped so that a linked folder elsewhere keeps its
        // permissions.
        if (it->is_directory(ec) && !it->is_symlink(ec))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    }
    // The iterator visits only the contents, so the folder itself gets the same treatment here.
    fs::permissions(path, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(path, ec);
}

void SetEnv(const std::string& name, const std::string& value) {
#ifdef _WIN32
    // Both the runtime's copy and the system's, which SDL reads.
    _putenv_s(name.c_str(), value.c_str());
    // The two copies are set one after the other, so a reader of either one sees the new value.
    SetEnvironmentVariableA(name.c_str(), value.c_str());
#else
    setenv(name.c_str(), value.c_str(), 1);
#endif
}

int64_t PeakResidentKiB() {
#ifdef _WIN32
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    if (!GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters)) return -1;
    // Windows reports the peak working set in bytes, which is divided by 1024. The function
    // returns -1 when the query fails.
    return static_cast<int64_t>(counters.PeakWorkingSetSize / 1024);
#else
    struct rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    // ru_maxrss is returned as is, and on Linux it is already in kilobytes.
    return usage.ru_maxrss;
#endif
}

void WriteFile(const std::string& path, const std::string& bytes) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream f(path, std::ios::binary);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // The stream's state after the write catches both a failed open and a failed write.
    if (!f) throw std::runtime_error("cannot write " + path);
}

std::string ReadFileBytes(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    // A file that cannot be opened reads as an empty string, not as an error.
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

std::string BuiltProgram(const std::string& name) {
    return std::string(VREM_BIN_DIR) + "/" + name;
}
