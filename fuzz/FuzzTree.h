// The input format of the asset index fuzz target: a small folder tree as a
// list of records, so that mutations make other trees rather than broken
// bytes. Shared by the target, which builds the tree, and the seed maker,
// which writes the generated data set in this form.
//
// Records follow one another to the end of the input; each starts with a
// kind byte (taken modulo 5):
//   0 folder   PATH
//   1 file     PATH DATA
//   2 link     PATH PATH        (to a place inside the tree, any kind or none)
//   3 pack     PATH COUNT (NAME DATA) x COUNT    (a zip written with libzip)
//   4 raw      PATH DATA        (bytes named *.zip as they are)
// PATH and NAME are a length byte (modulo 48) and that many bytes; DATA is a
// two-byte little-endian length (modulo 4096) and that many bytes. Input that
// ends early ends the list.
#pragma once
#include <zip.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fuzztree {

namespace fs = std::filesystem;

enum Kind { Folder, File, Link, Pack, Raw, KindCount };

// Reads the records' fields one after another.
struct Reader {
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    bool ok = true;
    // Returns the next `count` bytes (fewer at the end, which also clears ok).
    std::string Take(size_t count) {
        if (count > size - at) {
            ok = false;
            count = size - at;
        }
        std::string out(reinterpret_cast<const char*>(data + at), count);
        at += count;
        return out;
    }
    int Byte() {
        const std::string b = Take(1);
        return b.empty() ? 0 : static_cast<uint8_t>(b[0]);
    }
    std::string Name() { return Take(static_cast<size_t>(Byte() % 48)); }
    std::string Data() {
        const int low = Byte();
        return Take(static_cast<size_t>((low | Byte() << 8) % 4096));
    }
};

// `text` as a relative path inside the tree: no empty, "." or ".."
// components, no NUL; "" when nothing is left.
inline std::string InsidePath(const std::string& text) {
    std::string out, part;
    auto flush = [&]() {
        if (!part.empty() && part != "." && part != "..") out += (out.empty() ? "" : "/") + part;
        part.clear();
    };
    for (char c : text) {
        if (c == '/' || c == '\\') {
            flush();
        } else {
            part.push_back(c == '\0' ? '_' : c);
        }
    }
    flush();
    return out;
}

// Writes a zip of (name, data) entries, stored, to `path`; nothing on failure.
inline void WriteZip(const std::string& path,
                     const std::vector<std::pair<std::string, std::string>>& entries) {
    int error = 0;
    zip_t* za = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!za) return;
    for (const auto& [name, data] : entries) {
        if (!name.empty() && name.back() == '/') {
            zip_dir_add(za, name.c_str(), 0);
            continue;
        }
        zip_source_t* src = zip_source_buffer(za, data.data(), data.size(), 0);
        if (src && zip_file_add(za, name.c_str(), src, 0) < 0) zip_source_free(src);
    }
    if (zip_close(za) != 0) zip_discard(za);
}

// Builds the tree the records describe under the folder `root`.
inline void Build(const uint8_t* data, size_t size, const std::string& root) {
    Reader in{data, size};
    std::error_code ec;
    while (in.ok && in.at < size) {
        const int kind = in.Byte() % KindCount;
        const std::string path = InsidePath(in.Name());
        if (path.empty()) continue;
        const fs::path where = fs::path(root) / path;
        fs::create_directories(where.parent_path(), ec);
        switch (kind) {
        case Folder:
            fs::create_directories(where, ec);
            break;
        case File:
            std::ofstream(where, std::ios::binary) << in.Data();
            break;
        case Link:
            fs::create_symlink(fs::path(root) / InsidePath(in.Name()), where, ec);
            break;
        case Pack: {
            std::vector<std::pair<std::string, std::string>> entries;
            for (int n = in.Byte() % 8; n > 0 && in.ok; n--) {
                std::string name = in.Name();
                entries.emplace_back(name, in.Data());
            }
            WriteZip(where.string() + ".zip", entries);
            break;
        }
        default:
            std::ofstream(where.string() + ".zip", std::ios::binary) << in.Data();
            break;
        }
    }
}

// Appends a record's fields to a seed.
inline void PutName(std::string* out, const std::string& name) {
    const std::string cut = name.substr(0, 47);
    out->push_back(static_cast<char>(cut.size()));
    *out += cut;
}
inline void PutData(std::string* out, const std::string& data) {
    const std::string cut = data.substr(0, 4095);
    out->push_back(static_cast<char>(cut.size() & 0xFF));
    out->push_back(static_cast<char>(cut.size() >> 8));
    *out += cut;
}

} // namespace fuzztree
