// Loose files opened with care on Windows: only files on disk (no pipe,
// console or other device) that are not directories and lie within a size
// budget, the size taken from the open handle.
#include "PlatformFiles.h"
#include "common/PlatFileTypes.h"

#include <cstdio>
#include <windows.h>

// Returns the open file, or null; see the header. A file another program
// holds without sharing its reading is refused like a missing one.
PlatFile* PlatFileOpen(const std::string& path, int64_t maxBytes) {
    HANDLE h = CreateFileA(PlatNativePath(path).c_str(), GENERIC_READ,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return nullptr;
    BY_HANDLE_FILE_INFORMATION info;
    LARGE_INTEGER size;
    if (GetFileType(h) != FILE_TYPE_DISK || !GetFileInformationByHandle(h, &info) ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || !GetFileSizeEx(h, &size) ||
        size.QuadPart < 0 || size.QuadPart > maxBytes) {
        CloseHandle(h);
        return nullptr;
    }
    auto* file = new PlatFile;
    file->handle = reinterpret_cast<intptr_t>(h);
    file->size = size.QuadPart;
    return file;
}

// Returns the count read from the position on, never past the size.
int64_t PlatFileRead(PlatFile* file, void* out, int64_t bytes) {
    if (!file || bytes < 0 || (!out && bytes > 0)) return -1;
    const int64_t want = bytes < file->size - file->pos ? bytes : file->size - file->pos;
    auto* to = static_cast<char*>(out);
    int64_t got = 0;
    while (got < want) {
        OVERLAPPED at{};
        const uint64_t offset = static_cast<uint64_t>(file->pos + got);
        at.Offset = static_cast<DWORD>(offset);
        at.OffsetHigh = static_cast<DWORD>(offset >> 32);
        const int64_t left = want - got;
        DWORD n = 0;
        if (!ReadFile(reinterpret_cast<HANDLE>(file->handle), to + got,
                      left > (1 << 30) ? DWORD(1) << 30 : DWORD(left), &n, &at)) {
            if (GetLastError() == ERROR_HANDLE_EOF) break;
            return -1;
        }
        if (n == 0) break; // the file shrank
        got += n;
    }
    file->pos += got;
    return got;
}

void PlatFileClose(PlatFile* file) {
    if (!file) return;
    CloseHandle(reinterpret_cast<HANDLE>(file->handle));
    delete file;
}
