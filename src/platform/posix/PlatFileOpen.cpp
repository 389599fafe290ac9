// Loose files opened with care: only regular files within a size budget, the
// size taken from the open descriptor, opened so that a FIFO or device can
// neither block the open nor stream for ever.
#include "PlatformFiles.h"
#include "common/PlatFileTypes.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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
    file->handle = fd;
    file->size = static_cast<int64_t>(st.st_size);
    return file;
}

// Returns the count read from the position on, never past the size.
int64_t PlatFileRead(PlatFile* file, void* out, int64_t bytes) {
    if (!file || bytes < 0 || (!out && bytes > 0)) return -1;
    int64_t want = bytes < file->size - file->pos ? bytes : file->size - file->pos;
    auto* to = static_cast<char*>(out);
    int64_t got = 0;
    while (got < want) {
        ssize_t n = pread(static_cast<int>(file->handle), to + got, static_cast<size_t>(want - got),
                          static_cast<off_t>(file->pos + got));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return -1;
        if (n == 0) break; // the file shrank
        got += n;
    }
    file->pos += got;
    return got;
}

// Closes the descriptor and frees the file.
void PlatFileClose(PlatFile* file) {
    if (!file) return;
    close(static_cast<int>(file->handle));
    delete file;
}
