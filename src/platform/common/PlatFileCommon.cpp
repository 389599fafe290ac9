// What the file layer does the same on every system: listing entries as read,
// positions within an open file, and whole-file reads.
#include "PlatformFiles.h"
#include "common/PlatFileTypes.h"

#include <cstdio>

const std::string& PlatDirName(const PlatDirListing* listing) {
    return listing->name;
}
bool PlatDirIsDirectory(const PlatDirListing* listing) {
    return listing->isDirectory;
}
int64_t PlatDirSize(const PlatDirListing* listing) {
    return listing->size;
}

// Returns the size fixed at opening.
int64_t PlatFileSize(const PlatFile* file) {
    return file ? file->size : 0;
}

// Moves the position; false for one outside the file.
bool PlatFileSeek(PlatFile* file, int64_t offset, int whence) {
    if (!file) return false;
    if (whence != SEEK_SET && whence != SEEK_CUR && whence != SEEK_END) return false;
    const int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? file->pos : file->size;
    if (offset > file->size || offset < -file->size) return false;
    const int64_t to = base + offset;
    if (to < 0 || to > file->size) return false;
    file->pos = to;
    return true;
}

// Returns the count read from the position on, never past the size.
int64_t PlatFileRead(PlatFile* file, void* out, int64_t bytes) {
    if (!file || bytes < 0 || (!out && bytes > 0)) return -1;
    const int64_t want = bytes < file->size - file->pos ? bytes : file->size - file->pos;
    auto* to = static_cast<char*>(out);
    int64_t got = 0;
    while (got < want) {
        const int64_t n = PlatFileReadAt(file, to + got, want - got, file->pos + got);
        if (n < 0) return -1;
        if (n == 0) break; // the file shrank
        got += n;
    }
    file->pos += got;
    return got;
}

// Returns the position, -1 without a file.
int64_t PlatFileTell(const PlatFile* file) {
    return file ? file->pos : -1;
}

// Returns whether the whole file, as it was sized at opening, is in `bytes`.
bool PlatReadFile(const std::string& path, std::string* bytes, int64_t maxBytes) {
    PlatFile* file = PlatFileOpen(path, maxBytes);
    if (!file) return false;
    bytes->assign(static_cast<size_t>(file->size), '\0');
    const int64_t got = PlatFileRead(file, bytes->data(), file->size);
    PlatFileClose(file);
    if (got < 0) return false;
    bytes->resize(static_cast<size_t>(got));
    return true;
}
