// Zip packs on libzip: opened read-only, listed, and read one entry at a time.
#include "PlatformZip.h"

#include <algorithm>
#include <cstdio>
#include <vector>
#include <zip.h>

#include "common/PlatZipDirectory.h"
#include "PlatformFiles.h"
#include "PlatformLimits.h"

struct ZipPack {
    zip_t* archive = nullptr;
    zip_int64_t count = 0;    // entries in the archive
    zip_int64_t current = -1; // entry the listing stands on; -1 before the first
};

// Handle n is Packs[n - 1].
static std::vector<ZipPack> Packs;

// Returns the open pack behind `pack`, or null for a handle that names none.
static ZipPack* FindPack(int pack) {
    if (pack < 1 || static_cast<size_t>(pack) > Packs.size()) return nullptr;
    ZipPack* p = &Packs[static_cast<size_t>(pack) - 1];
    return p->archive ? p : nullptr;
}

// Returns the pack's current entry, or -1 when the listing stands on none.
static zip_int64_t CurrentEntry(const ZipPack* p) {
    if (!p || p->current < 0 || p->current >= p->count) return -1;
    return p->current;
}

// Nothing to do: libzip reads zip archives without registration.
void PlatZipRegister() {}

// libzip's view of an open pack file: the file read through the platform's
// careful opening, so the archive is the regular file that was checked.
struct PackSource {
    PlatFile* file = nullptr;
    zip_error_t error{};
};

// Answers one of libzip's requests on a PackSource; see zip_source_function.
static zip_int64_t ServePack(void* state, void* data, zip_uint64_t length, zip_source_cmd_t cmd) {
    auto* s = static_cast<PackSource*>(state);
    switch (cmd) {
    case ZIP_SOURCE_OPEN:
        return PlatFileSeek(s->file, 0, SEEK_SET) ? 0 : -1;
    case ZIP_SOURCE_READ: {
        const int64_t got = PlatFileRead(s->file, data, static_cast<int64_t>(length));
        if (got < 0) zip_error_set(&s->error, ZIP_ER_READ, 0);
        return got;
    }
    case ZIP_SOURCE_CLOSE:
        return 0;
    case ZIP_SOURCE_STAT: {
        auto* st = static_cast<zip_stat_t*>(data);
        zip_stat_init(st);
        st->size = static_cast<zip_uint64_t>(PlatFileSize(s->file));
        st->valid |= ZIP_STAT_SIZE;
        return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&s->error, data, length);
    case ZIP_SOURCE_FREE:
        PlatFileClose(s->file);
        zip_error_fini(&s->error);
        delete s;
        return 0;
    case ZIP_SOURCE_SEEK: {
        const zip_int64_t to = zip_source_seek_compute_offset(
            static_cast<zip_uint64_t>(PlatFileTell(s->file)),
            static_cast<zip_uint64_t>(PlatFileSize(s->file)), data, length, &s->error);
        return to >= 0 && PlatFileSeek(s->file, to, SEEK_SET) ? 0 : -1;
    }
    case ZIP_SOURCE_TELL:
        return PlatFileTell(s->file);
    case ZIP_SOURCE_SUPPORTS:
        return zip_source_make_command_bitmap(
            ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR,
            ZIP_SOURCE_FREE, ZIP_SOURCE_SEEK, ZIP_SOURCE_TELL, ZIP_SOURCE_SUPPORTS, -1);
    default:
        zip_error_set(&s->error, ZIP_ER_OPNOTSUPP, 0);
        return -1;
    }
}

// Returns the handle of the newly opened pack at `path`, or 0.
int PlatZipOpen(const std::string& path, int64_t maxEntries) {
    if (Packs.size() >= static_cast<size_t>(PlatZipMaxOpenPacks)) return 0;
    // Only regular, non-empty files: a FIFO is never waited on, and libzip
    // would take an empty file as an empty archive. The pack's own size is not
    // limited; what is read of it is.
    PlatFile* file = PlatFileOpen(path, INT64_MAX);
    if (!file) return 0;
    const int64_t size = PlatFileSize(file);
    auto readAt = [file](int64_t at, void* out, size_t count) {
        return PlatFileSeek(file, at, SEEK_SET) &&
               PlatFileRead(file, out, static_cast<int64_t>(count)) == static_cast<int64_t>(count);
    };
    if (size == 0 ||
        !ZipDirectoryWithin(readAt, size, std::min<int64_t>(maxEntries, PlatZipMaxEntries),
                            PlatZipMaxDirectoryBytes)) {
        PlatFileClose(file);
        return 0;
    }
    auto* state = new PackSource;
    state->file = file;
    zip_error_init(&state->error);
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_function_create(ServePack, state, &error);
    if (!source) {
        ServePack(state, nullptr, 0, ZIP_SOURCE_FREE);
        zip_error_fini(&error);
        return 0;
    }
    zip_t* archive = zip_open_from_source(source, ZIP_RDONLY, &error);
    zip_error_fini(&error);
    if (!archive) {
        zip_source_free(source); // frees the state and closes the file
        return 0;
    }
    ZipPack pack;
    pack.archive = archive;
    pack.count = zip_get_num_entries(archive, 0);
    if (pack.count < 0) pack.count = 0;
    Packs.push_back(pack);
    return static_cast<int>(Packs.size());
}

// Puts the pack's listing before its first entry.
void PlatZipFirstEntry(int pack) {
    if (ZipPack* p = FindPack(pack)) p->current = -1;
}

// Moves the listing on; returns whether it stands on an entry.
bool PlatZipNextEntry(int pack) {
    ZipPack* p = FindPack(pack);
    if (!p || p->current >= p->count) return false;
    p->current++;
    return p->current < p->count;
}

// Returns the current entry's name in the program's text, or "".
std::string PlatZipEntryName(int pack) {
    ZipPack* p = FindPack(pack);
    zip_int64_t entry = CurrentEntry(p);
    if (entry < 0) return "";
    // Guessed encoding, UTF-8: the same names zip_name_locate compares against.
    const char* name = zip_get_name(p->archive, static_cast<zip_uint64_t>(entry), ZIP_FL_ENC_GUESS);
    return name ? PlatTextFromUtf8(name) : "";
}

// Returns whether the current entry's name ends in "/".
bool PlatZipEntryIsDirectory(int pack) {
    std::string name = PlatZipEntryName(pack);
    return !name.empty() && name.back() == '/';
}

// Returns the current entry's uncompressed size, or 0.
int64_t PlatZipEntrySize(int pack) {
    ZipPack* p = FindPack(pack);
    zip_int64_t entry = CurrentEntry(p);
    if (entry < 0) return 0;
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(p->archive, static_cast<zip_uint64_t>(entry), 0, &st) != 0) return 0;
    if (!(st.valid & ZIP_STAT_SIZE)) return 0;
    // Sizes above 2^63 wrap; only the low bits matter to the index.
    return static_cast<int64_t>(st.size);
}

// Fills `buffer` with at most `length` bytes of the entry `name`; returns
// the count, or -1 when the entry is missing or damaged.
int64_t PlatZipRead(int pack, void* buffer, int64_t length, const std::string& name) {
    ZipPack* p = FindPack(pack);
    if (!p || length < 0 || (!buffer && length > 0)) return -1;
    if (name.find('\0') != std::string::npos) return -1;
    zip_int64_t entry =
        zip_name_locate(p->archive, PlatUtf8FromText(name).c_str(), ZIP_FL_ENC_GUESS);
    if (entry < 0) return -1;
    // Reading an entry consumes its compressed bytes, however little they
    // inflate to: those too stay within the budget.
    zip_stat_t sizes;
    zip_stat_init(&sizes);
    if (zip_stat_index(p->archive, static_cast<zip_uint64_t>(entry), 0, &sizes) != 0 ||
        !(sizes.valid & ZIP_STAT_COMP_SIZE) || sizes.comp_size > PlatFileMaxBytes)
        return -1;
    zip_file_t* file = zip_fopen_index(p->archive, static_cast<zip_uint64_t>(entry), 0);
    if (!file) return -1;
    auto* out = static_cast<unsigned char*>(buffer);
    int64_t got = 0;
    bool damaged = false;
    while (got < length) {
        zip_int64_t n = zip_fread(file, out + got, static_cast<zip_uint64_t>(length - got));
        if (n < 0) {
            damaged = true;
            break;
        }
        if (n == 0) break;
        got += n;
    }
    // A wrong checksum or size shows only at the entry's end; when the buffer
    // filled up, one more byte (into a scratch byte) reaches it. Data going
    // on past the declared size is damaged too.
    if (!damaged && got == length) {
        unsigned char probe;
        zip_int64_t more = zip_fread(file, &probe, 1);
        zip_stat_t st;
        zip_stat_init(&st);
        bool declared = zip_stat_index(p->archive, static_cast<zip_uint64_t>(entry), 0, &st) == 0 &&
                        (st.valid & ZIP_STAT_SIZE);
        if (more < 0 || (more > 0 && declared && static_cast<uint64_t>(got) >= st.size))
            damaged = true;
    }
    zip_fclose(file);
    return damaged ? -1 : got;
}

// Closes every pack; all handles become invalid.
void PlatZipCloseAll() {
    for (ZipPack& p : Packs)
        if (p.archive) zip_discard(p.archive);
    Packs.clear();
}
