// Readers of what Windows programs carry as resources, and of .ico files:
// icon directories, icon images, version information, and the checks a
// program's manifest must pass. Each refuses damaged bytes with a reason.
#pragma once
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

// One icon of an icon directory: of a .ico file (`offset` its place in the
// file) or of an RT_GROUP_ICON resource (`id` its RT_ICON resource).
struct IconEntry {
    int width = 0, height = 0; // 256 where the directory writes 0
    uint16_t planes = 0, bitCount = 0;
    uint32_t bytes = 0;
    uint32_t offset = 0;
    uint16_t id = 0;
};

// The directory of a .ico file; each entry's bytes lie inside the file.
std::optional<std::vector<IconEntry>> ReadIcoDirectory(const std::string& file, std::string* error);
// The directory of an RT_GROUP_ICON resource.
std::optional<std::vector<IconEntry>> ReadIconGroup(const std::string& data, std::string* error);

// An icon image as its own header states it: a PNG's, or a bitmap's whose
// colour and mask layers fill `bytes` as their sizes require.
struct IconImage {
    bool png = false;
    int width = 0, height = 0;
    int bitCount = 0; // of a bitmap
};
std::optional<IconImage> ReadIconImage(const std::string& bytes, std::string* error);

// Version information (VS_VERSIONINFO): the fixed part's versions as
// {major, minor, patch, build}, the string tables by their language key
// ("040904B0"), and the translations (language, code page) it names.
struct VersionInfo {
    uint16_t fileVersion[4] = {};
    uint16_t productVersion[4] = {};
    std::map<std::string, std::map<std::string, std::string>> tables;
    std::vector<std::pair<uint16_t, uint16_t>> translations;
};
std::optional<VersionInfo> ReadVersionInfo(const std::string& data, std::string* error);

// What is wrong with an application manifest for our programs, one line each;
// empty when it declares per-monitor DPI awareness v2 with the older forms
// after it, Windows 7 to 11, Common Controls 6 and asInvoker, in the
// namespaces Windows reads them from, and sets no activeCodePage.
std::vector<std::string> ManifestFaults(const std::string& xml);
