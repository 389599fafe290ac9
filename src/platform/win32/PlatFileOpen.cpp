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

// One read is at most 1 GiB, which a DWORD count holds.
int64_t PlatFileReadAt(const PlatFile* file, char* to, int64_t count, int64_t offset) {
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(static_cast<uint64_t>(offset));
    at.OffsetHigh = static_cast<DWORD>(static_cast<uint64_t>(offset) >> 32);
    DWORD n = 0;
    if (!ReadFile(reinterpret_cast<HANDLE>(file->handle), to,
                  count > (1 << 30) ? DWORD(1) << 30 : DWORD(count), &n, &at))
        return GetLastError() == ERROR_HANDLE_EOF ? 0 : -1;
    return n;
}

void PlatFileClose(PlatFile* file) {
    if (!file) return;
    CloseHandle(reinterpret_cast<HANDLE>(file->handle));
    delete file;
}
