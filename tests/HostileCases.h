// Hostile data roots laid over the game's real data that every system can
// hold; HostileCasesPosix.h adds FIFOs, devices and links. Header-only: the
// end-to-end test and the start-up benchmark share them.
#pragma once
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "HostileFiles.h"

namespace hostile {

namespace fs = std::filesystem;

// The eight images in the order the cases index them. png_chunks_2g takes i % 4 over these, so
// each of its four chunk types lands on two images.
inline const std::vector<std::string> ImageNames = {
    "textures/player/collision.png", "maps/testlevel/collision.png",
    "maps/testlevel/color.png",      "textures/player/stand.png",
    "textures/player/walk.png",      "textures/player/jump.png",
    "textures/player/run.png",       "textures/orb.png"};
// A subset of ImageNames, so a case that writes only the sheets leaves the other images as real
// data. Index 2 is the jumping sheet, the one sheet_8192_tall replaces alone.
inline const std::vector<std::string> SheetNames = {
    "textures/player/stand.png", "textures/player/walk.png", "textures/player/jump.png",
    "textures/player/run.png"};
// wav_long writes only the first two of these, so the third effect stays real.
inline const std::vector<std::string> EffectNames = {"sounds/click.wav", "sounds/launch.wav",
                                                     "sounds/hit.wav"};
// Kept apart from EffectNames so that a case can give the music hostile bytes without the effects
// (ogg_chain), or with them (ogg_codebooks).
inline const std::string MusicName = "sounds/music/turmoil_short.ogg";

// Every asset name the game loads.
inline std::vector<std::string> AssetNames() {
    // Images, then effects, then music: 8 + 3 + 1 = 13 names. zip_lying_sizes picks each entry's
    // data and declared size by its position in this order.
    std::vector<std::string> names = ImageNames;
    names.insert(names.end(), EffectNames.begin(), EffectNames.end());
    names.push_back(MusicName);
    return names;
}

// Writes `bytes` to `root`/`name`, making the folders.
inline void Put(const std::string& root, const std::string& name, const std::string& bytes) {
    // Names hold folders such as textures/player, so the parents are made even on a root that does
    // not exist yet.
    const fs::path path = fs::path(root) / name;
    fs::create_directories(path.parent_path());
    std::ofstream f(path, std::ios::binary);
    f << bytes;
    // The stream is checked after writing, so a failed open or a short write throws rather than
    // leaving the root quietly without this file.
    if (!f) throw std::runtime_error("cannot write " + path.string());
}

// Writes `bytes` under every name of `names`.
inline void PutAll(const std::string& root, const std::vector<std::string>& names,
                   const std::string& bytes) {
    // Each name gets its own copy of `bytes`, unlike ShareFile; used where the bytes are small.
    for (const std::string& name : names) Put(root, name, bytes);
}

// Writes the file once as `names`[0] and hard-links the others to it.
inline void ShareFile(const std::string& root, const std::vector<std::string>& names,
                      const std::function<void(const std::string&)>& write) {
    // `names` must not be empty, as names[0] is read unconditionally; the large files are written
    // once rather than once per name.
    const fs::path first = fs::path(root) / names[0];
    fs::create_directories(first.parent_path());
    write(first.string());
    for (size_t i = 1; i < names.size(); i++) {
        const fs::path path = fs::path(root) / names[i];
        fs::create_directories(path.parent_path());
        // create_hard_link throws if `path` already exists, so the names must be distinct and not
        // yet in the root.
        fs::create_hard_link(first, path);
    }
}

// One hostile data root: `name` labels the test through PrintTo, `what` describes it in messages
// and properties, and `build` fills the given root folder.
struct Case {
    const char* name;
    const char* what;
    // A plain function pointer, so each case's lambda captures nothing and converts to it.
    void (*build)(const std::string& root);
    // Kill must still burst real sheets: the largest debris count seen is at
    // least this.
    int64_t minPeakDebris;
};

// Built once, on first call, and returned by reference for the lifetime of the program.
inline const std::vector<Case>& PortableCases() {
    static const std::vector<Case> cases = {
        {"bmp_30000", "70-byte BMPs declaring 30000 x 30000 x 32 as every image",
         [](const std::string& root) { PutAll(root, ImageNames, BmpDeclaring(30000, 30000, 32)); },
         0},
        {"bmp_64g", "70-byte BMPs declaring 131072 x 131072 x 32 (64 GiB) as every image",
         [](const std::string& root) {
             // The negative height declares 131072 rows stored top-down; 131072 x 131072 pixels at
             // 4 bytes come to 64 GiB.
             PutAll(root, ImageNames, BmpDeclaring(131072, -131072, 32));
         },
         0},
        {"png_chunks_2g", "46-byte PNGs whose tEXt, zTXt, iTXt or sPLT chunk declares 2 GiB",
         [](const std::string& root) {
             const char* types[] = {"tEXt", "zTXt", "iTXt", "sPLT"};
             for (size_t i = 0; i < ImageNames.size(); i++)
                 Put(root, ImageNames[i], PngWithHugeChunk(types[i % 4]));
         },
         0},
        {"sheets_8192", "player sheets of 8192 x 8192",
         [](const std::string& root) {
             // All four sheets are hard links to one 8192 x 8192 file.
             ShareFile(root, SheetNames,
                       [](const std::string& path) { WriteSolidPng(path, 8192, 8192); });
         },
         0},
        {"sheets_2048x32768", "player sheets of 2048 x 32768",
         [](const std::string& root) {
             ShareFile(root, SheetNames,
                       [](const std::string& path) { WriteSolidPng(path, 2048, 32768); });
         },
         0},
        {"sheets_1024_frames",
         "opaque player sheets of two 1024 x 1024 frames: Kills fill the "
         "debris list",
         [](const std::string& root) {
             ShareFile(root, SheetNames,
                       [](const std::string& path) { WriteSolidPng(path, 2048, 1024); });
         },
         131072},
        {"sheet_8192_tall",
         "an opaque jumping sheet (the one shown at the start) 1024 wide "
         "and 8192 tall: one frame, mostly beyond the sheet",
         [](const std::string& root) {
             // The folder is made here because WriteSolidPng opens its path directly and makes no
             // folders.
             fs::create_directories(fs::path(root) / "textures/player");
             WriteSolidPng((fs::path(root) / SheetNames[2]).string(), 1024, 8192);
         },
         65536},
        {"images_at_limit", "all eight images at 8192 x 1024, the largest accepted",
         [](const std::string& root) {
             // One 8192 x 1024 file, hard-linked under all eight image names.
             ShareFile(root, ImageNames,
                       [](const std::string& path) { WriteSolidPng(path, 8192, 1024); });
         },
         0},
        {"orb_at_limit", "an opaque orb of 2828 x 2828, just within the per-image limit",
         [](const std::string& root) {
             fs::create_directories(fs::path(root) / "textures");
             // As with the jumping sheet, only this one image is replaced, and its folder must
             // exist before WriteSolidPng writes.
             WriteSolidPng((fs::path(root) / "textures/orb.png").string(), 2828, 2828);
         },
         1},
        {"zip_lying_sizes", "packs whose entries declare sizes they do not have",
         [](const std::string& root) {
             // A megabyte of zeros deflates to about a kilobyte.
             const std::string zeros(size_t{24} << 20, '\0');
             std::vector<ZipItem> entries;
             const std::vector<std::string> names = AssetNames();
             for (size_t i = 0; i < names.size(); i++) {
                 // Index and data are tied: even i gets 4096 bytes of 'x' declared as 0x7FFFFFFF
                 // or 0xFFFFFFFF, far more than it holds; odd i gets 24 MiB of zeros declared as
                 // 100 bytes or 20 MiB, less than it holds.
                 const int64_t declared[] = {0x7FFFFFFF, 100, 0xFFFFFFFF, 20 << 20};
                 entries.push_back({.name = names[i],
                                    .data = i % 2 ? zeros : std::string(4096, 'x'),
                                    .deflate = true,
                                    .declared = declared[i % 4]});
             }
             MakeZip((fs::path(root) / "lies.zip").string(), entries);
         },
         0},
        {"zip_end_records", "a pack whose comment holds 2978 end records of 65535 entries each",
         [](const std::string& root) {
             // The root is made before the zip is written into it.
             fs::create_directories(root);
             const std::string path = (fs::path(root) / "records.zip").string();
             MakeZip(path, {{"textures/orb.png", "not an image", true}});
             std::string bytes;
             {
                 // Read in its own scope so the input stream is closed before the same path is
                 // rewritten below.
                 std::ifstream in(path, std::ios::binary);
                 bytes.assign(std::istreambuf_iterator<char>(in), {});
             }
             // 22-byte records are added while the comment stays at or under 65491 bytes: 2977
             // records, 65494 bytes, which still fits the end record's 16-bit length field; with
             // the archive's own record that makes 2978.
             std::string comment;
             while (comment.size() + 22 <= 65535 - 22) comment += ZipEndRecord(65535, 0);
             // The archive's own end record, the last 22 bytes, now carries
             // the comment: its last field is the comment's length.
             std::string length;
             PutLe(length, comment.size(), 2);
             // The freshly written pack has no comment, so its end record is the last 22 bytes and
             // its last two bytes are the comment length replaced here.
             bytes.replace(bytes.size() - 2, 2, length);
             // The temporary stream truncates the file and writes the patched archive followed by
             // the comment.
             std::ofstream(path, std::ios::binary) << bytes << comment;
         },
         1},
        {"many_packs", "1000 zip packs in one folder",
         [](const std::string& root) {
             fs::create_directories(root);
             MakeZip((fs::path(root) / "p0000.zip").string(), {{"x.txt", "x", true}});
             for (int i = 1; i < 1000; i++) {
                 char name[16];
                 std::snprintf(name, sizeof name, "p%04d.zip", i);
                 // 999 hard links to one pack, p0001.zip to p0999.zip; the 16-byte buffer holds
                 // these nine-character names.
                 fs::create_hard_link(fs::path(root) / "p0000.zip", fs::path(root) / name);
             }
         },
         1},
        {"png_endless_data", "PNGs of 1 x 1 pixel whose image data inflates to 2.5 GB",
         [](const std::string& root) {
             // 9 << 20 = 9437184 copies of 258 bytes inflate to 2434793472 bytes, about 2.5 GB,
             // from one 1 x 1 image.
             PutAll(root, ImageNames, PngWithEndlessData(int64_t{9} << 20));
         },
         0},
        {"wav_4g", "WAVs whose data chunk declares 4 GiB",
         [](const std::string& root) {
             // 44100 bytes of data are actually there while the data chunk declares 0xFFFFFFFF
             // bytes.
             PutAll(root, EffectNames,
                    MakeWav({1, 1, 22050, 16}, std::string(44100, '\x10'), 0xFFFFFFFF));
         },
         1},
        {"wav_long", "16 MiB WAVs: 35 minutes at 8 kHz, and 22 seconds at 768 kHz",
         [](const std::string& root) {
             // 16777152 bytes: at 8000 bytes per second that is about 2097 seconds, some 35
             // minutes; at 768000 it is about 21.8 seconds.
             const std::string data((size_t{16} << 20) - 64, '\x80');
             Put(root, EffectNames[0], MakeWav({1, 1, 8000, 8}, data));
             Put(root, EffectNames[1], MakeWav({1, 1, 768000, 8}, data));
         },
         1},
        {"ogg_long", "two minutes of Ogg Vorbis as every sound effect, decoded whole",
         [](const std::string& root) { PutAll(root, EffectNames, SilentOgg(8000, 8000 * 120, 5)); },
         1},
        {"ogg_codebooks", "Ogg Vorbis set-up headers declaring 2 GiB of codebooks as every sound",
         [](const std::string& root) {
             PutAll(root, EffectNames, OggWithHugeCodebooks());
             Put(root, MusicName, OggWithHugeCodebooks());
         },
         1},
        {"ogg_chain", "music of 3000 chained Ogg Vorbis streams",
         [](const std::string& root) {
             // One link of 800 frames at 8000, a tenth of a second, repeated 3000 times;
             // ChainedOgg gives each copy its own serial.
             Put(root, MusicName, ChainedOgg(SilentOgg(8000, 800, 1), 3000));
         },
         1},
    };
    return cases;
}

// Test names and messages show the case's name.
inline void PrintTo(const Case& c, std::ostream* out) {
    *out << c.name;
}

} // namespace hostile
