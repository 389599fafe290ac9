// Loose files opened with care: only regular files within a size budget, the
// size taken from the open descriptor, opened so that a FIFO or device can
// neither block the open nor stream for ever.
#include "PlatformFiles.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

struct PlatFile {
    int fd = -1;
    int64_t size = 0;
    int64_t pos = 0;
};

// Returns the open file, or null; see the header.
PlatFile* PlatFileOpen(const std::string& path, int64_t maxBytes) {
    // Without O_NONBLOCK opening a FIFO waits for a writer.
    int fd = open(PlatNativePath(path).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0 || st.st_size > maxBytes) {
        close(fd);
        return nullptr;
    }
    // Regular files never block; the flag only mattered for the open.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    auto* file = new PlatFile;
    file->fd = fd;
    file->size = static_cast<int64_t>(st.st_size);
    return file;
}

// Returns the size fixed at opening.
int64_t PlatFileSize(const PlatFile* file) {
    return file ? file->size : 0;
}

// Returns the count read from the position on, never past the size.
int64_t PlatFileRead(PlatFile* file, void* out, int64_t bytes) {
    if (!file || bytes < 0 || (!out && bytes > 0)) return -1;
    int64_t want = bytes < file->size - file->pos ? bytes : file->size - file->pos;
    auto* to = static_cast<char*>(out);
    int64_t got = 0;
    while (got < want) {
        ssize_t n = pread(file->fd, to + got, static_cast<size_t>(want - got),
                          static_cast<off_t>(file->pos + got));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return -1;
        if (n == 0) break; // the file shrank
        got += n;
    }
    file->pos += got;
    return got;
}

// Moves the position; false for one outside the file.
bool PlatFileSeek(PlatFile* file, int64_t offset, int whence) {
    if (!file) return false;
    int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? file->pos : file->size;
    if (whence != SEEK_SET && whence != SEEK_CUR && whence != SEEK_END) return false;
    if (offset > file->size || offset < -file->size) return false;
    int64_t to = base + offset;
    if (to < 0 || to > file->size) return false;
    file->pos = to;
    return true;
}

// Returns the position, -1 without a file.
int64_t PlatFileTell(const PlatFile* file) {
    return file ? file->pos : -1;
}

// Closes the descriptor and frees the file.
void PlatFileClose(PlatFile* file) {
    if (!file) return;
    close(file->fd);
    delete file;
}

// Returns whether the whole file, as it was sized at opening, is in `bytes`.
bool PlatReadFile(const std::string& path, std::string* bytes, int64_t maxBytes) {
    PlatFile* file = PlatFileOpen(path, maxBytes);
    if (!file) return false;
    bytes->assign(static_cast<size_t>(file->size), '\0');
    int64_t got = PlatFileRead(file, bytes->data(), file->size);
    PlatFileClose(file);
    if (got < 0) return false;
    bytes->resize(static_cast<size_t>(got));
    return true;
}
