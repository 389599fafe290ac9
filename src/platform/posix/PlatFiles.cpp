// Directory listing, current directory, path form and lower-casing on POSIX
// file systems.
#include "PlatformFiles.h"
#include "common/PlatFileTypes.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

struct PlatDirSystem {
    DIR* dir = nullptr;
};

std::string PlatNativePath(const std::string& path) {
    std::string out = path;
    for (char& c : out)
        if (c == '\\') c = '/';
    return out;
}

PlatDirListing* PlatDirStart(const std::string& path, const char* /*pattern*/) {
    std::string base = PlatNativePath(path);
    if (!base.empty() && base.back() != '/') base += '/';
    DIR* d = opendir(base.empty() ? "." : base.c_str());
    if (!d) return nullptr;
    auto* listing = new PlatDirListing;
    listing->system = new PlatDirSystem{d};
    return listing;
}

bool PlatDirNext(PlatDirListing* listing) {
    if (!listing) return false;
    struct dirent* e = readdir(listing->system->dir);
    if (!e) return false;
    listing->name = e->d_name;
    listing->isDirectory = false;
    listing->size = 0;
    // Links count as what they lead to, as directory junctions do; a dangling
    // link is a file of size 0. Looked up from the open directory, not along
    // the whole path again.
    struct stat st;
    if (fstatat(dirfd(listing->system->dir), e->d_name, &st, 0) == 0) {
        listing->isDirectory = S_ISDIR(st.st_mode);
        listing->size = listing->isDirectory ? 0 : static_cast<int64_t>(st.st_size);
    }
    return true;
}

void PlatDirFinish(PlatDirListing* listing) {
    if (!listing) return;
    closedir(listing->system->dir);
    delete listing->system;
    delete listing;
}

bool PlatDirIdentity(const std::string& path, uint64_t id[2]) {
    std::string p = PlatNativePath(path);
    struct stat st;
    if (stat(p.empty() ? "." : p.c_str(), &st) != 0) return false;
    id[0] = static_cast<uint64_t>(st.st_dev);
    id[1] = static_cast<uint64_t>(st.st_ino);
    return true;
}

std::string PlatCurrentDir() {
    char buf[PATH_MAX];
    if (!getcwd(buf, sizeof buf)) return "/";
    std::string dir = buf;
    if (dir.empty() || dir.back() != '/') dir += '/';
    return dir;
}

bool PlatSetCurrentDir(const std::string& path) {
    if (path.empty()) return false;
    return chdir(PlatNativePath(path).c_str()) == 0;
}

std::string PlatLowerCase(const std::string& text) {
    std::string out = text;
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// Names are UTF-8 already.
std::string PlatTextFromUtf8(const std::string& utf8) {
    return utf8;
}
std::string PlatUtf8FromText(const std::string& text) {
    return text;
}
