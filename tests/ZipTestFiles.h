// Zip files made by the tests themselves, through libzip, and ones whose
// headers declare sizes their entries do not have.
#pragma once
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>
#include <zip.h>

#include "BmpTestFiles.h"

struct ZipItem {
    std::string name;     // as stored; a name ending in "/" is a directory entry
    std::string data;     // contents of a file entry
    bool deflate = false; // stored when false
    zip_flags_t encoding = ZIP_FL_ENC_UTF_8;
    int64_t declared = -1; // uncompressed size the headers declare; the true one when negative
};

// Sets the uncompressed size in the local and the central header of every
// item that declares one, in the zip file `bytes`.
inline void PatchDeclaredSizes(std::string& bytes, const std::vector<ZipItem>& items) {
    for (const ZipItem& item : items) {
        if (item.declared < 0) continue;
        std::string size;
        PutLe(size, static_cast<uint64_t>(item.declared), 4);
        int patched = 0;
        // A header names the item when its name field holds exactly the name.
        auto names = [&](size_t header, size_t lengthAt, size_t nameAt) {
            const size_t length = static_cast<unsigned char>(bytes[header + lengthAt]) |
                                  static_cast<unsigned char>(bytes[header + lengthAt + 1]) << 8;
            return length == item.name.size() &&
                   bytes.compare(header + nameAt, length, item.name) == 0;
        };
        for (size_t at = 0; at + 46 <= bytes.size(); at++) {
            const bool local = bytes.compare(at, 4, "PK\x03\x04") == 0 && names(at, 26, 30);
            const bool central = bytes.compare(at, 4, "PK\x01\x02") == 0 && names(at, 28, 46);
            if (!local && !central) continue;
            bytes.replace(at + (local ? 22 : 24), 4, size);
            patched++;
        }
        if (patched != 2) throw std::runtime_error("no headers of " + item.name + " to patch");
    }
}

// Writes a zip archive holding `items` in their order to `path`, creating the
// folders on the way.
inline void MakeZip(const std::string& path, const std::vector<ZipItem>& items) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    int error = 0;
    zip_t* za = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!za) throw std::runtime_error("zip_open failed for " + path);
    for (const ZipItem& item : items) {
        zip_int64_t index;
        if (!item.name.empty() && item.name.back() == '/') {
            index = zip_dir_add(za, item.name.c_str(), item.encoding);
        } else {
            zip_source_t* src = zip_source_buffer(za, item.data.data(), item.data.size(), 0);
            index = src ? zip_file_add(za, item.name.c_str(), src, item.encoding) : -1;
            if (index < 0 && src) zip_source_free(src);
            if (index >= 0)
                zip_set_file_compression(za, static_cast<zip_uint64_t>(index),
                                         item.deflate ? ZIP_CM_DEFLATE : ZIP_CM_STORE, 1);
        }
        if (index < 0) {
            zip_discard(za);
            throw std::runtime_error("cannot add " + item.name + " to " + path);
        }
    }
    if (zip_close(za) != 0) {
        zip_discard(za);
        throw std::runtime_error("zip_close failed for " + path);
    }
    if (std::any_of(items.begin(), items.end(), [](const ZipItem& i) { return i.declared >= 0; })) {
        std::ifstream in(path, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        in.close();
        PatchDeclaredSizes(bytes, items);
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    }
}
