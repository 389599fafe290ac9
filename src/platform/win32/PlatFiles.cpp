// Directory listing, current directory, path form and lower-casing on Windows,
// in the ANSI code page.
#include "PlatformFiles.h"
#include "common/PlatFileTypes.h"

#include <climits>
#include <windows.h>

struct PlatDirSystem {
    HANDLE find = INVALID_HANDLE_VALUE;
    WIN32_FIND_DATAA data{};
    bool first = true; // `data` holds the first entry, not yet handed out
};

// "\" separators; "/" is accepted everywhere a path is taken.
std::string PlatNativePath(const std::string& path) {
    std::string out = path;
    for (char& c : out)
        if (c == '/') c = '\\';
    return out;
}

PlatDirListing* PlatDirStart(const std::string& path, const char* pattern) {
    std::string search = PlatNativePath(path);
    if (!search.empty() && search.back() != '\\') search += '\\';
    search += pattern ? pattern : "*";
    auto* system = new PlatDirSystem;
    system->find = FindFirstFileA(search.c_str(), &system->data);
    if (system->find == INVALID_HANDLE_VALUE) {
        delete system;
        return nullptr;
    }
    auto* listing = new PlatDirListing;
    listing->system = system;
    return listing;
}

// Junctions and directory links count as the directories they lead to.
bool PlatDirNext(PlatDirListing* listing) {
    if (!listing) return false;
    PlatDirSystem* system = listing->system;
    if (!system->first && !FindNextFileA(system->find, &system->data)) return false;
    system->first = false;
    const WIN32_FIND_DATAA& d = system->data;
    listing->name = d.cFileName;
    listing->isDirectory = (d.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    listing->size = listing->isDirectory
                        ? 0
                        : static_cast<int64_t>((uint64_t(d.nFileSizeHigh) << 32) | d.nFileSizeLow);
    return true;
}

void PlatDirFinish(PlatDirListing* listing) {
    if (!listing) return;
    FindClose(listing->system->find);
    delete listing->system;
    delete listing;
}

// The volume's serial number and the file index, read from the opened directory.
bool PlatDirIdentity(const std::string& path, uint64_t id[2]) {
    std::string p = PlatNativePath(path);
    HANDLE h = CreateFileA(p.empty() ? "." : p.c_str(), 0,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    BY_HANDLE_FILE_INFORMATION info;
    const bool ok = GetFileInformationByHandle(h, &info) != 0;
    CloseHandle(h);
    if (!ok) return false;
    id[0] = info.dwVolumeSerialNumber;
    id[1] = (uint64_t(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    return true;
}

std::string PlatCurrentDir() {
    DWORD need = GetCurrentDirectoryA(0, nullptr);
    std::string dir(need > 0 ? need : 1, '\0');
    DWORD got = GetCurrentDirectoryA(need, dir.data());
    dir.resize(got < need ? got : 0);
    if (dir.empty() || dir.back() != '\\') dir += '\\';
    return dir;
}

bool PlatSetCurrentDir(const std::string& path) {
    if (path.empty()) return false;
    return SetCurrentDirectoryA(PlatNativePath(path).c_str()) != 0;
}

// The code page's own rule: its capital letters beyond A to Z lower too.
std::string PlatLowerCase(const std::string& text) {
    std::string out = text;
    if (!out.empty()) CharLowerBuffA(out.data(), static_cast<DWORD>(out.size()));
    return out;
}

namespace {

// `text` in code page `from` re-encoded in code page `to`; "" when it is not
// valid in `from`. Characters `to` lacks become "?", never a look-alike.
std::string Recode(const std::string& text, UINT from, UINT to) {
    if (text.empty() || text.size() > INT32_MAX / 4) return "";
    const int length = static_cast<int>(text.size());
    const int wide =
        MultiByteToWideChar(from, MB_ERR_INVALID_CHARS, text.data(), length, nullptr, 0);
    if (wide <= 0) return "";
    std::wstring w(static_cast<size_t>(wide), L'\0');
    MultiByteToWideChar(from, MB_ERR_INVALID_CHARS, text.data(), length, w.data(), wide);
    const DWORD flags = to == CP_UTF8 ? 0 : WC_NO_BEST_FIT_CHARS;
    const int bytes = WideCharToMultiByte(to, flags, w.data(), wide, nullptr, 0, nullptr, nullptr);
    if (bytes <= 0) return "";
    std::string out(static_cast<size_t>(bytes), '\0');
    WideCharToMultiByte(to, flags, w.data(), wide, out.data(), bytes, nullptr, nullptr);
    return out;
}

} // namespace

// Returns UTF-8 `utf8` in the ANSI code page.
std::string PlatTextFromUtf8(const std::string& utf8) {
    return Recode(utf8, CP_UTF8, CP_ACP);
}

// Returns ANSI code page `text` in UTF-8.
std::string PlatUtf8FromText(const std::string& text) {
    return Recode(text, CP_ACP, CP_UTF8);
}
