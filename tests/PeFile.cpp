// Windows program files read from their bytes (PeFile.h).
#include "PeFile.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

namespace {

// Thrown inside the reader and turned into ReadPeFile's error.
struct Refused : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Limits far above any real program, so a hostile file cannot make the
// reader loop or copy without end.
constexpr uint32_t MaxSections = 96; // the loader's own limit
// These cap the DLLs per import table, the resources kept, the directory entries visited across
// the whole tree, and the bytes of a name.
constexpr uint32_t MaxImports = 4096;
constexpr uint32_t MaxResources = 4096;
constexpr uint32_t MaxResourceEntries = 65536;
constexpr uint32_t MaxName = 1024;

// A section's address, stored size and file offset, read from bytes 12, 16 and 20 of its 40-byte
// record in the section table.
struct Section {
    uint32_t address, rawSize, rawOffset;
};

class Reader {
  public:
    explicit Reader(const std::string& bytes) : bytes_(bytes) {}

    // The headers and the section table are read first because every later read maps addresses
    // through the sections. Any failed bounds or format check throws Refused.
    PeFile Read() {
        PeFile pe;
        if (bytes_.size() < 64 || bytes_.compare(0, 2, "MZ") != 0) throw Refused("no MZ header");
        // The PE header's offset sits at 0x3C of the DOS header. Its first 24 bytes hold the
        // signature, machine, section count, optional header size and flags.
        const uint64_t nt = U32(0x3C);
        if (nt + 24 > bytes_.size() || bytes_.compare(nt, 4, std::string("PE\0\0", 4)) != 0)
            throw Refused("no PE signature");
        pe.machine = U16(nt + 4);
        const uint32_t sections = U16(nt + 6);
        const uint64_t optional = nt + 24, optionalSize = U16(nt + 20);
        // 0x2000 in the file header's flags marks a DLL.
        pe.dll = (U16(nt + 22) & 0x2000) != 0;
        const uint16_t magic = U16(optional);
        if (magic != 0x10b && magic != 0x20b) throw Refused("unknown optional header");
        pe.pe32Plus = magic == 0x20b;
        // The image base is 8 bytes at 24 in PE32+ and 4 bytes at 28 in PE32; delay-load names of
        // the old form need it.
        imageBase_ = pe.pe32Plus ? U64(optional + 24) : U32(optional + 28);
        const uint64_t dirCountAt = optional + (pe.pe32Plus ? 108 : 92);
        const uint64_t dirs = dirCountAt + 4;
        if (dirs > optional + optionalSize) throw Refused("optional header too short");
        // The directory count is clamped to the entries that fit in the optional header. A
        // 224-byte PE32 header puts the table at 96 and has room for (224 - 96) / 8 = 16.
        dirCount_ = std::min<uint64_t>(U32(dirCountAt), (optional + optionalSize - dirs) / 8);
        dirs_ = dirs;
        if (sections == 0 || sections > MaxSections) throw Refused("bad section count");
        for (uint32_t i = 0; i < sections; i++) {
            // Section records follow the optional header at its declared size.
            const uint64_t at = optional + optionalSize + 40 * uint64_t{i};
            Section s{U32(at + 12), U32(at + 16), U32(at + 20)};
            // Each section's stored bytes must lie wholly inside the file, so a range Offset maps
            // is in the file too.
            if (uint64_t{s.rawOffset} + s.rawSize > bytes_.size())
                throw Refused("a section runs past the end of the file");
            sections_.push_back(s);
        }
        // Directory 1 holds 20-byte import records with the name at 12; directory 13 holds 32-byte
        // delay-load records with the name at 4.
        pe.imports = Imports(1, 20, 12, false);
        pe.delayImports = Imports(13, 32, 4, true);
        ReadResources(pe.resources);
        return pe;
    }

  private:
    const std::string& bytes_;
    std::vector<Section> sections_;
    uint64_t imageBase_ = 0, dirs_ = 0, dirCount_ = 0;
    mutable uint32_t resourceEntries_ = 0;

    // Little-endian read, refused when any byte lies past the file: bytes 34 12 give 0x1234.
    uint64_t Le(uint64_t at, int size) const {
        if (at + size > bytes_.size()) throw Refused("truncated");
        uint64_t v = 0;
        for (int i = size - 1; i >= 0; i--) v = v << 8 | static_cast<uint8_t>(bytes_[at + i]);
        return v;
    }
    uint16_t U16(uint64_t at) const { return static_cast<uint16_t>(Le(at, 2)); }
    uint32_t U32(uint64_t at) const { return static_cast<uint32_t>(Le(at, 4)); }
    uint64_t U64(uint64_t at) const { return Le(at, 8); }

    // The file offset of `size` bytes at address `rva`, all in one section's
    // stored bytes.
    uint64_t Offset(uint64_t rva, uint64_t size) const {
        // Only a section's stored bytes count, so an address past them is refused, and the first
        // section that holds the whole range wins. A section at address 0x1000 and offset 0x400
        // maps rva 0x1010 to 0x410.
        for (const Section& s : sections_)
            if (rva >= s.address && rva + size <= uint64_t{s.address} + s.rawSize)
                return s.rawOffset + (rva - s.address);
        throw Refused("address " + std::to_string(rva) + " is outside the file's sections");
    }
    // The data directory `index`: its address and size, zeros when absent.
    std::pair<uint32_t, uint32_t> Directory(uint32_t index) const {
        // Entries past the clamped count read as absent rather than as bytes beyond the table.
        if (index >= dirCount_) return {0, 0};
        return {U32(dirs_ + 8 * index), U32(dirs_ + 8 * index + 4)};
    }
    // The zero-terminated name at `rva`.
    std::string Name(uint64_t rva) const {
        // Only the first byte must lie in a section. The name may run on through the file, up to
        // MaxName bytes, with no control characters.
        const uint64_t at = Offset(rva, 1);
        std::string name;
        for (uint64_t i = at;; i++) {
            if (i >= bytes_.size() || name.size() >= MaxName) throw Refused("unterminated name");
            if (bytes_[i] == '\0') return name;
            if (static_cast<unsigned char>(bytes_[i]) < 0x20) throw Refused("a control in a name");
            name += bytes_[i];
        }
    }

    // The DLL names of the import table in directory `index`: records of
    // `size` bytes, the name's address at `nameAt`, an all-zero record last.
    // Delay-load records of the oldest form hold addresses, not offsets.
    std::vector<std::string> Imports(uint32_t index, uint32_t size, uint32_t nameAt,
                                     bool delay) const {
        std::vector<std::string> names;
        const uint32_t rva = Directory(index).first;
        if (rva == 0) return names;
        for (uint32_t n = 0;; n++) {
            if (n == MaxImports) throw Refused("too many imported DLLs");
            // Each record must lie within one section; MaxImports ends the walk when no terminator
            // comes.
            const uint64_t at = Offset(uint64_t{rva} + uint64_t{n} * size, size);
            // A record whose bytes are all zero ends the table, also when find_first_not_of finds
            // no non-zero byte before the end.
            if (bytes_.find_first_not_of('\0', at) >= at + size) return names;
            uint64_t name = U32(at + nameAt);
            // A clear bit 0 in the attributes marks the old form, whose name field is an address
            // in the loaded image, so the image base is subtracted.
            if (delay && (U32(at) & 1) == 0) {
                if (name < imageBase_) throw Refused("a delay-load name below the image");
                name -= imageBase_;
            }
            names.push_back(Name(name));
        }
    }

    // The tree of resources: types, then names, then languages, each a
    // directory of entries whose offsets count from the tree's start.
    void ReadResources(std::vector<PeResource>& out) const {
        const auto [rva, size] = Directory(2);
        if (rva == 0) return;
        // At least 16 bytes must lie in a section, so the root directory's header does.
        const uint64_t base = Offset(rva, std::max<uint32_t>(size, 16));
        PeResource path;
        Walk(base, base, 0, path, out);
    }
    void Walk(uint64_t base, uint64_t dir, int level, PeResource& path,
              std::vector<PeResource>& out) const {
        // A directory header is 16 bytes, with its named and numbered entry counts at 12 and 14,
        // followed by 8-byte entries.
        const uint32_t count = uint32_t{U16(dir + 12)} + U16(dir + 14);
        for (uint32_t i = 0; i < count; i++) {
            // The counter is shared by the whole walk, so it bounds the total work even when
            // directories point at each other.
            if (++resourceEntries_ > MaxResourceEntries) throw Refused("too many resource entries");
            const uint64_t entry = dir + 16 + 8 * uint64_t{i};
            const uint32_t key = U32(entry), target = U32(entry + 4);
            // A key with its top bit set is a name's offset from the tree's start; otherwise it is
            // a number and the name stays empty.
            std::string name = key & 0x80000000u ? Utf16Name(base + (key & 0x7fffffffu)) : "";
            const uint32_t number = key & 0x80000000u ? 0 : key;
            // path carries the type and name from the outer levels into each leaf, and each leaf
            // copies it into out.
            if (level == 0) path.type = number, path.typeName = name;
            if (level == 1) path.id = number, path.name = name;
            if (level == 2) path.language = number;
            const bool subdirectory = (target & 0x80000000u) != 0;
            // Levels 0 and 1 must point at subdirectories and level 2 at data entries, so the tree
            // is exactly three deep and recursion stops there.
            if (subdirectory != (level < 2)) throw Refused("resource tree of the wrong depth");
            if (subdirectory) {
                Walk(base, base + (target & 0x7fffffffu), level + 1, path, out);
                continue;
            }
            if (out.size() == MaxResources) throw Refused("too many resources");
            const uint64_t leaf = base + target;
            // A data entry holds an image address and a size, mapped through the sections rather
            // than counted from the tree's start.
            const uint32_t dataRva = U32(leaf), dataSize = U32(leaf + 4);
            path.data = bytes_.substr(Offset(dataRva, dataSize), dataSize);
            out.push_back(path);
        }
    }
    // A resource name: a count of UTF-16 units, then the units; non-ASCII
    // characters become '?'.
    std::string Utf16Name(uint64_t at) const {
        // A count of 2 with units 0x41 and 0xE9 gives "A?".
        const uint32_t length = U16(at);
        std::string name;
        for (uint32_t i = 0; i < length; i++) {
            const uint16_t unit = U16(at + 2 + 2 * uint64_t{i});
            name += unit < 0x80 ? static_cast<char>(unit) : '?';
        }
        return name;
    }
};

} // namespace

std::vector<const PeResource*> PeFile::Resources(uint32_t type) const {
    std::vector<const PeResource*> found;
    // Only numbered types match; a type given by name never does.
    for (const PeResource& r : resources)
        if (r.typeName.empty() && r.type == type) found.push_back(&r);
    return found;
}

// The returned pointer points into resources and stays valid while that vector is unchanged.
const PeResource* PeFile::Resource(uint32_t type, uint32_t id) const {
    for (const PeResource* r : Resources(type))
        if (r->name.empty() && r->id == id) return r;
    return nullptr;
}

// Only Refused becomes nullopt with its message stored; error may be null, and other exceptions
// pass through.
std::optional<PeFile> ReadPeFile(const std::string& bytes, std::string* error) {
    try {
        return Reader(bytes).Read();
    } catch (const Refused& refused) {
        if (error) *error = refused.what();
        return std::nullopt;
    }
}

// The name is lower-cased first, so KERNEL32.DLL matches kernel32.dll.
bool IsWindowsSystemDll(const std::string& dll) {
    std::string name = dll;
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // The API sets: names the loader maps onto the system's own libraries.
    for (const char* prefix : {"api-ms-win-", "ext-ms-win-"})
        if (name.rfind(prefix, 0) == 0 && name.size() > 4 &&
            name.compare(name.size() - 4, 4, ".dll") == 0)
            return name.find_first_of("/\\:") == std::string::npos;
    // Any other name counts only as an exact entry of this list, so a name with a path never
    // matches.
    static const char* const System[] = {
        "advapi32.dll", "bcrypt.dll",  "cfgmgr32.dll", "comctl32.dll", "comdlg32.dll",
        "crypt32.dll",  "d3d9.dll",    "d3d11.dll",    "dbghelp.dll",  "dinput8.dll",
        "dwmapi.dll",   "dxgi.dll",    "gdi32.dll",    "hid.dll",      "imm32.dll",
        "kernel32.dll", "msvcrt.dll",  "ntdll.dll",    "ole32.dll",    "oleaut32.dll",
        "opengl32.dll", "psapi.dll",   "setupapi.dll", "shell32.dll",  "shlwapi.dll",
        "user32.dll",   "userenv.dll", "uxtheme.dll",  "version.dll",  "winmm.dll",
        "ws2_32.dll"};
    return std::find(std::begin(System), std::end(System), name) != std::end(System);
}
