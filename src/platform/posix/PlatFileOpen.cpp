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

int64_t PlatFileReadAt(const PlatFile* file, char* to, int64_t count, int64_t offset) {
    for (;;) {
        const ssize_t n = pread(static_cast<int>(file->handle), to, static_cast<size_t>(count),
                                static_cast<off_t>(offset));
        if (n >= 0 || errno != EINTR) return n < 0 ? -1 : static_cast<int64_t>(n);
    }
}

// Closes the descriptor and frees the file.
void PlatFileClose(PlatFile* file) {
    if (!file) return;
    close(static_cast<int>(file->handle));
    delete file;
}
