// File system and process services of the platform layer.
// Paths may use "\" or "/" as separators; the platform maps them to its own.
#pragma once
#include <cstdint>
#include <string>

#include "PlatformLimits.h"

// Starts a listing of every entry of `path` matching `pattern` ("*" only),
// "." and ".." included; an empty path lists the current directory.
// Returns 0 when the listing cannot be started.
struct PlatDirListing;
PlatDirListing* PlatDirStart(const std::string& path, const char* pattern);
// Advances to the next entry; false once exhausted or when `dir` is null.
bool PlatDirNext(PlatDirListing* dir);
const std::string& PlatDirName(const PlatDirListing* dir);
bool PlatDirIsDirectory(const PlatDirListing* dir);
int64_t PlatDirSize(const PlatDirListing* dir);
void PlatDirFinish(PlatDirListing* dir);

// Identity of a directory (device and node), the same for every path that
// leads to it; false when it cannot be read.
bool PlatDirIdentity(const std::string& path, uint64_t id[2]);

// Absolute current directory, always ending in the platform's separator.
std::string PlatCurrentDir();
// Returns false when the directory cannot be entered (the current one stays).
bool PlatSetCurrentDir(const std::string& path);

// Text after the last "." of a file name; empty when there is no dot, the
// dot is the first character, or a space follows it.
std::string PlatExtension(const std::string& name);

// Lower-cases A to Z; other bytes stay as they are.
std::string PlatLowerCase(const std::string& text);

// The program's text of UTF-8 text (the ANSI code page on Windows, where
// characters it lacks become "?"; UTF-8 itself elsewhere), and back.
std::string PlatTextFromUtf8(const std::string& utf8);
std::string PlatUtf8FromText(const std::string& text);

// Platform form of a path given with "\" or "/" separators.
std::string PlatNativePath(const std::string& path);

// A regular file open for reading, its size fixed when it was opened.
struct PlatFile;
// Opens `path` for reading when it is a regular file of at most `maxBytes`
// bytes, the size taken from the opened file itself so that it cannot change
// between the check and the reads. Null for anything else (missing, a
// directory, a FIFO or device, too large); never waits on the file.
PlatFile* PlatFileOpen(const std::string& path, int64_t maxBytes);
// The size at opening; reads end there even if the file grows.
int64_t PlatFileSize(const PlatFile* file);
// Reads up to `bytes` bytes at the current position and moves past them;
// returns the count, 0 at the end, -1 on a read error.
int64_t PlatFileRead(PlatFile* file, void* out, int64_t bytes);
// Moves like fseek (SEEK_SET, SEEK_CUR, SEEK_END); false, without moving,
// for a position outside 0 to the size.
bool PlatFileSeek(PlatFile* file, int64_t offset, int whence);
int64_t PlatFileTell(const PlatFile* file);
void PlatFileClose(PlatFile* file);

// Reads a whole file opened as PlatFileOpen opens it; false when it cannot be
// opened that way or read.
bool PlatReadFile(const std::string& path, std::string* bytes, int64_t maxBytes = PlatFileMaxBytes);
