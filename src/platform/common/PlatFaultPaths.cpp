// The fault report's file names: source paths made relative to the source
// root (or the repository), with "\\" separators; the same on every system.
#include "PlatformFault.h"
#include "common/PlatFaultPaths.h"

#include <cstddef>
#include <cstring>

#ifndef VREM_SOURCE_ROOT
#define VREM_SOURCE_ROOT ""
#endif

namespace {

// True when `path` starts with the folder `root` (a whole path component).
bool InFolder(const char* path, const char* root) {
    size_t n = std::strlen(root);
    if (n == 0 || std::strncmp(path, root, n) != 0) return false;
    return path[n] == '/' || root[n - 1] == '/';
}

// Length of the repository folder (the source root's parent) in the root
// text; 0 when the root has no parent.
size_t RepoRootLength() {
    const char* root = VREM_SOURCE_ROOT;
    size_t n = std::strlen(root);
    while (n > 1 && root[n - 1] == '/') n--;
    while (n > 0 && root[n - 1] != '/') n--;
    while (n > 1 && root[n - 1] == '/') n--;
    return n > 1 ? n : 0;
}

// Copies `path` into `out` with "." and ".." components resolved and
// repeated separators merged; returns false when it does not fit.
bool NormalisePath(const char* path, char* out, size_t size) {
    size_t len = 0;
    const char* p = path;
    bool absolute = *p == '/';
    if (absolute) {
        if (size < 2) return false;
        out[len++] = '/';
    }
    while (*p) {
        while (*p == '/') p++;
        const char* start = p;
        while (*p && *p != '/') p++;
        size_t n = static_cast<size_t>(p - start);
        if (n == 0 || (n == 1 && start[0] == '.')) continue;
        if (n == 2 && start[0] == '.' && start[1] == '.') {
            size_t floor = absolute ? 1 : 0;
            if (len > floor) {
                while (len > floor && out[len - 1] != '/') len--;
                if (len > floor) len--;
                continue;
            }
            if (absolute) continue;
        }
        if (len > 0 && out[len - 1] != '/') {
            if (len + 1 >= size) return false;
            out[len++] = '/';
        }
        if (len + n >= size) return false;
        std::memcpy(out + len, start, n);
        len += n;
    }
    out[len] = '\0';
    return true;
}

} // namespace

// 3 for a file among the program's sources, 2 elsewhere in the repository,
// 1 for any other named file, 0 for none.
int PlatFaultFileRank(const char* file) {
    if (!file || !*file) return 0;
    char clean[PlatFaultPathSize];
    if (!NormalisePath(file, clean, sizeof clean)) return 1;
    if (InFolder(clean, VREM_SOURCE_ROOT)) return 3;
    size_t repo = RepoRootLength();
    if (repo > 0 && std::strncmp(clean, VREM_SOURCE_ROOT, repo) == 0 && clean[repo] == '/')
        return 2;
    return 1;
}

// Writes the report's form of `path` into `out`; no other state.
void PlatFaultFileName(const char* path, char* out, int size) {
    if (size <= 0) return;
    out[0] = '\0';
    if (!path || !*path) return;
    char clean[PlatFaultPathSize];
    if (!NormalisePath(path, clean, sizeof clean)) {
        std::strncpy(clean, path, sizeof clean - 1);
        clean[sizeof clean - 1] = '\0';
    }
    const char* rest = clean;
    size_t root = std::strlen(VREM_SOURCE_ROOT);
    size_t repo = RepoRootLength();
    if (InFolder(clean, VREM_SOURCE_ROOT))
        rest = clean + root;
    else if (repo > 0 && std::strncmp(clean, VREM_SOURCE_ROOT, repo) == 0 && clean[repo] == '/')
        rest = clean + repo;
    while (*rest == '/') rest++;
    int n = 0;
    out[n++] = '\\';
    for (; *rest && n < size - 1; rest++) out[n++] = *rest == '/' ? '\\' : *rest;
    if (n >= size) n = size - 1;
    out[n] = '\0';
}

bool PlatFaultConsider(PlatFaultSite& site, const char* file, int line) {
    const int rank = PlatFaultFileRank(file);
    if (rank > site.rank && line > 0) {
        site.rank = rank;
        site.line = line;
        std::strncpy(site.file, file, sizeof site.file - 1);
        site.file[sizeof site.file - 1] = '\0';
    }
    return site.rank == 3;
}
