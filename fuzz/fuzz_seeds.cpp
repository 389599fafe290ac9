// vrem_fuzz_seeds DATA OUT: the seeds of the fuzz targets, from the generated
// data set in DATA (its roots base and kl): OUT/image gets every PNG, loose
// or packed, and one small BMP made here (the data set holds none),
// OUT/sound every WAV and Ogg Vorbis file cut to 64 KiB, OUT/zip every pack,
// and OUT/index each root, and both together, as FuzzTree.h records.
#include <zip.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "FuzzTree.h"

namespace fs = std::filesystem;

namespace {

// The whole file at `path`.
std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Writes `bytes` as the next seed of `kind`, named after `name`.
void Seed(const fs::path& out, const std::string& kind, const std::string& name,
          const std::string& bytes) {
    static int count = 0;
    fs::create_directories(out / kind);
    std::string flat = name;
    for (char& c : flat)
        if (c == '/' || c == '\\') c = '_';
    std::ofstream(out / kind / (std::to_string(++count) + "-" + flat), std::ios::binary) << bytes;
}

// The seed kind for a file name: image, sound, zip, or "" for none.
std::string KindOf(const std::string& name) {
    const std::string ext = fs::path(name).extension().string();
    if (ext == ".png") return "image";
    if (ext == ".wav" || ext == ".ogg") return "sound";
    if (ext == ".zip") return "zip";
    return "";
}

// Every (name, bytes) entry of the pack at `path`.
std::vector<std::pair<std::string, std::string>> PackEntries(const fs::path& path) {
    std::vector<std::pair<std::string, std::string>> entries;
    int error = 0;
    zip_t* za = zip_open(path.c_str(), ZIP_RDONLY, &error);
    if (!za) return entries;
    for (zip_int64_t i = 0; i < zip_get_num_entries(za, 0); i++) {
        zip_stat_t st;
        if (zip_stat_index(za, static_cast<zip_uint64_t>(i), 0, &st) != 0) continue;
        std::string bytes(static_cast<size_t>(st.size), '\0');
        zip_file_t* f = zip_fopen_index(za, static_cast<zip_uint64_t>(i), 0);
        if (!f) continue;
        zip_fread(f, bytes.data(), bytes.size());
        zip_fclose(f);
        entries.emplace_back(st.name, bytes);
    }
    zip_discard(za);
    return entries;
}

// Seeds one file of the data set by its kind, a pack's entries too.
void SeedFile(const fs::path& out, const fs::path& path, const std::string& name) {
    const std::string kind = KindOf(name);
    if (kind.empty()) return;
    std::string bytes = ReadAll(path);
    if (kind == "sound") bytes.resize(std::min<size_t>(bytes.size(), 64 << 10));
    Seed(out, kind, name, bytes);
    if (kind != "zip") return;
    for (auto& [entry, data] : PackEntries(path)) {
        const std::string entryKind = KindOf(entry);
        if (entryKind == "sound") data.resize(std::min<size_t>(data.size(), 64 << 10));
        if (!entryKind.empty() && entryKind != "zip") Seed(out, entryKind, entry, data);
    }
}

// Appends the records of the tree at `root`, its paths under `prefix`.
void TreeRecords(const fs::path& root, const std::string& prefix, std::string* out) {
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        const std::string path = prefix + fs::relative(e.path(), root).string();
        if (e.is_directory()) {
            out->push_back(fuzztree::Folder);
            fuzztree::PutName(out, path);
        } else if (KindOf(path) == "zip") {
            const auto entries = PackEntries(e.path());
            out->push_back(fuzztree::Pack);
            fuzztree::PutName(out, path.substr(0, path.size() - 4));
            out->push_back(static_cast<char>(entries.size()));
            for (const auto& [name, data] : entries) {
                fuzztree::PutName(out, name);
                fuzztree::PutData(out, data);
            }
        } else {
            out->push_back(fuzztree::File);
            fuzztree::PutName(out, path);
            fuzztree::PutData(out, ReadAll(e.path()));
        }
    }
}

// A 4 x 2 BMP of 32 bits with an alpha mask.
std::string SmallBmp() {
    std::string out = "BM";
    auto put = [&out](uint32_t v, int bytes) {
        for (int i = 0; i < bytes; i++) out.push_back(static_cast<char>(v >> (8 * i)));
    };
    put(14 + 108 + 32, 4);
    put(0, 4);
    put(14 + 108, 4);
    for (uint32_t v : {108u, 4u, 2u}) put(v, 4);
    put(1, 2);
    put(32, 2);
    for (uint32_t v : {3u, 32u, 2835u, 2835u, 0u, 0u, 0x00FF0000u, 0x0000FF00u, 0x000000FFu,
                       0xFF000000u, 0x73524742u})
        put(v, 4);
    out.append(48, '\0');
    for (uint32_t i = 0; i < 8; i++) put(0x80000000u | i * 0x00203040u, 4);
    return out;
}

} // namespace

// Writes the seeds; 2 for bad arguments.
int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: vrem_fuzz_seeds DATA OUT\n");
        return 2;
    }
    const fs::path data = argv[1], out = argv[2];
    std::string both;
    for (const char* root : {"base", "kl"}) {
        if (!fs::is_directory(data / root)) {
            std::fprintf(stderr, "vrem_fuzz_seeds: %s has no %s\n", argv[1], root);
            return 2;
        }
        for (const auto& e : fs::recursive_directory_iterator(data / root))
            if (e.is_regular_file())
                SeedFile(out, e.path(), fs::relative(e.path(), data / root).string());
        std::string tree;
        TreeRecords(data / root, "", &tree);
        Seed(out, "index", root, tree);
        TreeRecords(data / root, std::string(root) + "/", &both);
    }
    Seed(out, "index", "both", both);
    Seed(out, "image", "made.bmp", SmallBmp());
    return 0;
}
