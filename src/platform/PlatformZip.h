// Zip packs, addressed by small positive handles (0 = none). A pack stays open
// until PlatZipCloseAll. Entry names are the program's text ("/" separated,
// see PlatTextFromUtf8): names the archive marks as UTF-8 or that are valid
// UTF-8 are taken as UTF-8, others as CP437.
#pragma once
#include <cstdint>
#include <string>

#include "PlatformLimits.h"

// Makes the zip format available; libzip needs nothing, so this only keeps
// the start-up order readable.
void PlatZipRegister();
// Opens a pack for reading; 0 when the file is not a readable zip archive
// (missing, not a regular file, empty, damaged), when PlatZipMaxOpenPacks are
// open already, or when the archive's end records declare, all together, more
// than `maxEntries` (at most PlatZipMaxEntries) entries or more than
// PlatZipMaxDirectoryBytes of central directory: that is checked before
// libzip reads the directory.
int PlatZipOpen(const std::string& path, int64_t maxEntries = PlatZipMaxEntries);
// Positions before the first entry.
void PlatZipFirstEntry(int pack);
// Advances to the next entry; false after the last one.
bool PlatZipNextEntry(int pack);
// Name, kind and uncompressed size of the current entry ("", false, 0 when
// there is none).
std::string PlatZipEntryName(int pack);
bool PlatZipEntryIsDirectory(int pack);
int64_t PlatZipEntrySize(int pack);
// Reads up to `length` bytes of the entry `name` (exact match) into `buffer`;
// returns the count written, or -1 when the entry cannot be read, its data is
// damaged or its compressed size is over PlatFileMaxBytes. Never writes more
// than `length` bytes.
int64_t PlatZipRead(int pack, void* buffer, int64_t length, const std::string& name);
// Closes every pack still open; their handles become invalid.
void PlatZipCloseAll();
