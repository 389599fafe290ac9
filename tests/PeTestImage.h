// Small Windows program images made in memory for the PE reader's tests: the
// headers, one section at a known place holding the import tables, the
// delay-load table and the resource tree asked for, and nothing else.
#pragma once
#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "PeFile.h"

namespace pe_test {

// Where things are in every image made here.
constexpr uint32_t NtHeaders = 0x40;
constexpr uint32_t Optional = NtHeaders + 24;
constexpr uint32_t SectionRva = 0x1000;
constexpr uint32_t SectionFile = 0x200;

struct ImageContents {
    bool pe32Plus = true;
    std::vector<std::string> imports;
    std::vector<std::string> delayImports;
    std::vector<PeResource> resources; // numeric types and ids
};

inline void Put(std::string& b, size_t at, uint64_t value, int size) {
    if (b.size() < at + size) b.resize(at + size, '\0');
    for (int i = 0; i < size; i++) b[at + i] = static_cast<char>((value >> (8 * i)) & 0xff);
}

// The file offset of data directory `index` in an image made here.
inline uint32_t DirectoryAt(bool pe32Plus, int index) {
    return Optional + (pe32Plus ? 112 : 96) + 8 * index;
}

// Lays out the section: its bytes, and the data directories it fills.
inline std::string Section(const ImageContents& contents,
                           std::map<int, std::pair<uint32_t, uint32_t>>& dirs) {
    std::string s;
    auto name = [&](const std::string& text) {
        const uint32_t at = static_cast<uint32_t>(s.size());
        s += text;
        s += '\0';
        s.resize((s.size() + 3) & ~size_t{3}, '\0');
        return SectionRva + at;
    };
    // Import records: 20 bytes, the name's address at 12; an empty one last.
    if (!contents.imports.empty()) {
        const uint32_t at = 0, size = 20 * static_cast<uint32_t>(contents.imports.size() + 1);
        s.resize(size, '\0');
        for (size_t i = 0; i < contents.imports.size(); i++)
            Put(s, at + 20 * i + 12, name(contents.imports[i]), 4);
        dirs[1] = {SectionRva + at, size};
    }
    // Delay-load records: 32 bytes, attribute 1 (addresses are offsets), name at 4.
    if (!contents.delayImports.empty()) {
        const uint32_t at = static_cast<uint32_t>(s.size());
        const uint32_t size = 32 * static_cast<uint32_t>(contents.delayImports.size() + 1);
        s.resize(at + size, '\0');
        for (size_t i = 0; i < contents.delayImports.size(); i++) {
            Put(s, at + 32 * i, 1, 4);
            Put(s, at + 32 * i + 4, name(contents.delayImports[i]), 4);
        }
        dirs[13] = {SectionRva + at, size};
    }
    if (!contents.resources.empty()) {
        // Type, then id, then language: directories first, then the data entries.
        std::map<uint32_t, std::map<uint32_t, std::map<uint32_t, const PeResource*>>> tree;
        for (const PeResource& r : contents.resources) tree[r.type][r.id][r.language] = &r;
        std::string t;
        auto directory = [&](size_t entries) {
            const size_t at = t.size();
            t.resize(at + 16 + 8 * entries, '\0');
            Put(t, at + 14, entries, 2);
            return at;
        };
        std::vector<std::tuple<size_t, const PeResource*>> leaves; // entry offset, resource
        const size_t root = directory(tree.size());
        size_t i = 0;
        for (const auto& [type, ids] : tree) {
            const size_t typeDir = directory(ids.size());
            Put(t, root + 16 + 8 * i, type, 4);
            Put(t, root + 20 + 8 * i++, 0x80000000u | typeDir, 4);
            size_t j = 0;
            for (const auto& [id, languages] : ids) {
                const size_t idDir = directory(languages.size());
                Put(t, typeDir + 16 + 8 * j, id, 4);
                Put(t, typeDir + 20 + 8 * j++, 0x80000000u | idDir, 4);
                size_t k = 0;
                for (const auto& [language, resource] : languages) {
                    Put(t, idDir + 16 + 8 * k, language, 4);
                    leaves.emplace_back(idDir + 20 + 8 * k++, resource);
                }
            }
        }
        std::vector<size_t> leafAt;
        for (const auto& [entry, resource] : leaves) {
            leafAt.push_back(t.size());
            Put(t, entry, t.size(), 4);
            t.resize(leafAt.back() + 16, '\0');
            Put(t, leafAt.back() + 4, resource->data.size(), 4);
        }
        const uint32_t base = static_cast<uint32_t>(s.size());
        for (size_t n = 0; n < leaves.size(); n++) {
            const PeResource* resource = std::get<1>(leaves[n]);
            Put(t, leafAt[n], SectionRva + base + t.size(), 4);
            t += resource->data;
            t.resize((t.size() + 3) & ~size_t{3}, '\0');
        }
        s += t;
        dirs[2] = {SectionRva + base, static_cast<uint32_t>(t.size())};
    }
    s.resize(std::max<size_t>(0x200, (s.size() + 0x1ff) & ~size_t{0x1ff}), '\0');
    return s;
}

// A whole image: headers, one section, nothing after it.
inline std::string BuildImage(const ImageContents& contents) {
    std::map<int, std::pair<uint32_t, uint32_t>> dirs;
    const std::string section = Section(contents, dirs);
    std::string b(SectionFile, '\0');
    b[0] = 'M', b[1] = 'Z';
    Put(b, 0x3C, NtHeaders, 4);
    b.replace(NtHeaders, 4, std::string("PE\0\0", 4));
    const uint32_t optionalSize = contents.pe32Plus ? 240 : 224;
    Put(b, NtHeaders + 4, contents.pe32Plus ? 0x8664 : 0x14c, 2);
    Put(b, NtHeaders + 6, 1, 2);
    Put(b, NtHeaders + 20, optionalSize, 2);
    Put(b, NtHeaders + 22, 0x22, 2); // executable, large addresses
    Put(b, Optional, contents.pe32Plus ? 0x20b : 0x10b, 2);
    if (contents.pe32Plus)
        Put(b, Optional + 24, 0x140000000ull, 8);
    else
        Put(b, Optional + 28, 0x400000, 4);
    Put(b, Optional + (contents.pe32Plus ? 108 : 92), 16, 4);
    for (const auto& [index, dir] : dirs) {
        Put(b, DirectoryAt(contents.pe32Plus, index), dir.first, 4);
        Put(b, DirectoryAt(contents.pe32Plus, index) + 4, dir.second, 4);
    }
    const uint32_t header = Optional + optionalSize;
    b.replace(header, 6, ".rdata");
    Put(b, header + 8, section.size(), 4);
    Put(b, header + 12, SectionRva, 4);
    Put(b, header + 16, section.size(), 4);
    Put(b, header + 20, SectionFile, 4);
    return b + section;
}

} // namespace pe_test
