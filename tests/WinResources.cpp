// Icon directories and images, version information and manifest checks
// (WinResources.h).
#include "WinResources.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

#include "XmlTree.h"

namespace {

// A separate exception type, so that Guarded turns only format errors into a reason and lets any
// other exception pass to the caller.
struct Damaged : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Reads `size` bytes as a little-endian number. The bound is checked by subtraction, so at + size
// cannot overflow. The loop starts at the last byte and shifts each one up: the bytes 0x34 0x12
// read with size 2 give 0x1234.
uint32_t Le(const std::string& b, size_t at, int size) {
    if (at > b.size() || static_cast<size_t>(size) > b.size() - at) throw Damaged("truncated");
    uint32_t v = 0;
    for (int i = size - 1; i >= 0; i--) v = v << 8 | static_cast<uint8_t>(b[at + i]);
    return v;
}
// The same for a four-byte big-endian number, the byte order that PNG headers use.
uint32_t Be32(const std::string& b, size_t at) {
    if (at > b.size() || 4 > b.size() - at) throw Damaged("truncated");
    uint32_t v = 0;
    for (int i = 0; i < 4; i++) v = v << 8 | static_cast<uint8_t>(b[at + i]);
    return v;
}

// Runs `read` and turns a Damaged throw into nullopt, putting its reason in *error when error is
// not null. On success *error is left untouched.
template <typename T, typename F> std::optional<T> Guarded(std::string* error, F read) {
    try {
        return read();
    } catch (const Damaged& damaged) {
        if (error) *error = damaged.what();
        return std::nullopt;
    }
}

// An icon directory: a 6-byte header (0, type 1, count), then entries of
// `entrySize` bytes, of a .ico file (16, ending in the image's offset) or of a
// group resource (14, ending in the image's resource id).
std::vector<IconEntry> Directory(const std::string& b, size_t entrySize) {
    // The first word must be 0 and the type must be 1, so a directory of type 2 is refused.
    if (Le(b, 0, 2) != 0 || Le(b, 2, 2) != 1) throw Damaged("not an icon directory");
    const uint32_t count = Le(b, 4, 2);
    if (count == 0) throw Damaged("an empty icon directory");
    std::vector<IconEntry> entries;
    for (uint32_t i = 0; i < count; i++) {
        // Entries follow the 6-byte header back to back: with 16-byte entries the third one starts
        // at 6 + 32 = 38. Every Le call checks bounds, so a count larger than the data ends in
        // "truncated".
        const size_t at = 6 + entrySize * i;
        IconEntry e;
        // A size byte cannot hold 256, so 0 stands for it.
        e.width = Le(b, at, 1) == 0 ? 256 : static_cast<int>(Le(b, at, 1));
        e.height = Le(b, at + 1, 1) == 0 ? 256 : static_cast<int>(Le(b, at + 1, 1));
        e.planes = static_cast<uint16_t>(Le(b, at + 4, 2));
        e.bitCount = static_cast<uint16_t>(Le(b, at + 6, 2));
        e.bytes = Le(b, at + 8, 4);
        // Bytes from 12 on hold the image's 4-byte file offset in a .ico or its 2-byte resource id
        // in a group. The other field stays 0.
        if (entrySize == 16)
            e.offset = Le(b, at + 12, 4);
        else
            e.id = static_cast<uint16_t>(Le(b, at + 12, 2));
        entries.push_back(e);
    }
    return entries;
}

IconImage Image(const std::string& b) {
    IconImage image;
    if (b.compare(0, 8, "\x89PNG\r\n\x1a\n") == 0) {
        // Be32 at 8 has already proved 12 bytes are there. IHDR must be the first chunk, with
        // length 13, and it holds the big-endian width at 16 and height at 20.
        if (Be32(b, 8) != 13 || b.compare(12, 4, "IHDR") != 0) throw Damaged("a PNG without IHDR");
        image.png = true;
        image.width = static_cast<int>(Be32(b, 16));
        image.height = static_cast<int>(Be32(b, 20));
        // The cast turns values above INT_MAX into negative numbers, so this check refuses them
        // along with zero sizes.
        if (image.width <= 0 || image.height <= 0) throw Damaged("a PNG of no size");
        return image;
    }
    // A bitmap info header of at least 40 bytes: width at 4, height at 8, planes at 12, bit count
    // at 14, compression at 16 (which must be 0), colours used at 32.
    const uint32_t header = Le(b, 0, 4);
    if (header < 40) throw Damaged("neither a PNG nor a bitmap header");
    const int32_t width = static_cast<int32_t>(Le(b, 4, 4));
    const int32_t doubled = static_cast<int32_t>(Le(b, 8, 4));
    image.bitCount = static_cast<int>(Le(b, 14, 2));
    if (Le(b, 12, 2) != 1 || Le(b, 16, 4) != 0) throw Damaged("a bitmap not in plain planes");
    // The stored height covers the colour layer and the mask layer, so it is twice the icon's
    // height and must be even: a 32x32 icon stores 64.
    if (width <= 0 || width > 1024 || doubled <= 0 || doubled > 2048 || doubled % 2 != 0)
        throw Damaged("a bitmap of a bad size (its height doubled for the mask)");
    const int bits = image.bitCount;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32)
        throw Damaged("a bitmap of " + std::to_string(bits) + " bits per pixel");
    image.width = width;
    image.height = doubled / 2;
    uint32_t colours = Le(b, 32, 4);
    // A count of 0 means a full palette for 8 bits or fewer (256 entries at 8 bits). 24- and
    // 32-bit images keep 0 palette entries.
    if (colours == 0 && bits <= 8) colours = 1u << bits;
    // Rows are padded to 4 bytes. At width 32 and 4 bits a colour row is (128 + 31) / 32 * 4 = 16
    // bytes, and a 1-bit mask row is (32 + 31) / 32 * 4 = 4.
    const size_t colourRow = (static_cast<size_t>(width) * bits + 31) / 32 * 4;
    const size_t maskRow = (static_cast<size_t>(width) + 31) / 32 * 4;
    // For a 32x32 icon of 4 bits: 40 + 16 * 4 + (16 + 4) * 32 = 744 bytes are needed. More bytes
    // than that are allowed.
    const size_t need = header + 4 * size_t{colours} + (colourRow + maskRow) * image.height;
    if (b.size() < need) throw Damaged("a bitmap shorter than its colour and mask layers");
    return image;
}

// One block of version information: its key, value bytes and children.
struct Block {
    std::string key;
    // ReadBlock treats type 1 as a UTF-16 text value and any other type as binary.
    uint16_t type = 0;
    std::string value;
    std::vector<Block> children;
};

// Rounds up to a multiple of 4: 13 becomes 16, and 16 stays 16.
size_t Align4(size_t at) {
    return (at + 3) & ~size_t{3};
}

// Reads UTF-16LE units up to `to`, stopping at the first zero unit, and turns each unit of 0x80 or
// above into '?'. *end is set just past the terminator: for key "AB" at 6, the zero unit is at 10,
// so *end is 12. With no terminator before `to`, *end lands beyond `to`.
std::string Utf16ToAscii(const std::string& b, size_t from, size_t to, size_t* end) {
    std::string out;
    size_t at = from;
    for (; at + 1 < to; at += 2) {
        const uint32_t unit = Le(b, at, 2);
        if (unit == 0) break;
        out += unit < 0x80 ? static_cast<char>(unit) : '?';
    }
    if (end) *end = at + 2;
    return out;
}

// Layout: the whole block's length, the value length, the type, a NUL-terminated key, padding to
// 4, the value, padding, then child blocks until the length is used up. `limit` is the parent's
// end. `depth` allows five levels.
Block ReadBlock(const std::string& b, size_t at, size_t limit, int depth) {
    if (depth > 4) throw Damaged("version blocks nested too deep");
    const size_t length = Le(b, at, 2), valueLength = Le(b, at + 2, 2);
    Block block;
    block.type = static_cast<uint16_t>(Le(b, at + 4, 2));
    // A block shorter than its own 6-byte header is refused, which also keeps the child loop
    // moving forward on every pass.
    if (length < 6 || at + length > limit) throw Damaged("a version block outside its parent");
    const size_t end = at + length;
    size_t keyEnd = 0;
    block.key = Utf16ToAscii(b, at + 6, end, &keyEnd);
    // A key with no zero unit inside the block leaves keyEnd past `end`, as Utf16ToAscii reports
    // it.
    if (keyEnd > end) throw Damaged("an unterminated version key");
    size_t value = Align4(keyEnd);
    // Text values count UTF-16 units (some writers count bytes: cut at the
    // block's end), binary ones bytes.
    size_t valueBytes =
        block.type == 1 ? std::min(2 * valueLength, end - std::min(value, end)) : valueLength;
    // Text values were already cut to the block, so for them this fails only when padding pushes
    // `value` past `end`. A binary value fails whenever its stated length overruns the block.
    if (value + valueBytes > end) throw Damaged("a version value outside its block");
    block.value = b.substr(value, valueBytes);
    // Each child starts at the aligned end of the one before it, using the length the recursive
    // call has already checked.
    for (size_t child = Align4(value + valueBytes); child < end;) {
        block.children.push_back(ReadBlock(b, child, end, depth + 1));
        child = Align4(child + Le(b, child, 2));
    }
    return block;
}

VersionInfo Version(const std::string& b) {
    const Block root = ReadBlock(b, 0, b.size(), 0);
    // The root must have this key and hold a binary value of at least 52 bytes that starts with
    // the signature checked below.
    if (root.key != "VS_VERSION_INFO") throw Damaged("not version information");
    if (root.value.size() < 52 || Le(root.value, 0, 4) != 0xFEEF04BD)
        throw Damaged("no fixed file information");
    VersionInfo info;
    for (int i = 0; i < 2; i++) {
        uint16_t* version = i == 0 ? info.fileVersion : info.productVersion;
        // File versions sit at 8 and 12, product versions at 16 and 20. Each version is two words
        // of two 16-bit parts: high 0x00010002 and low 0x00030004 give {1, 2, 3, 4}.
        const uint32_t high = Le(root.value, 8 + 8 * i, 4), low = Le(root.value, 12 + 8 * i, 4);
        version[0] = static_cast<uint16_t>(high >> 16);
        version[1] = static_cast<uint16_t>(high);
        version[2] = static_cast<uint16_t>(low >> 16);
        version[3] = static_cast<uint16_t>(low);
    }
    for (const Block& child : root.children) {
        if (child.key == "StringFileInfo") {
            // Each string table holds text blocks, and each block's value is read as UTF-16 up to
            // its terminator. A later duplicate key overwrites the earlier one.
            for (const Block& table : child.children)
                for (const Block& text : table.children)
                    info.tables[table.key][text.key] =
                        Utf16ToAscii(text.value, 0, text.value.size(), nullptr);
        } else if (child.key == "VarFileInfo") {
            // A Translation value is a list of 4-byte pairs, language first. Any remainder shorter
            // than 4 bytes is ignored.
            for (const Block& var : child.children)
                if (var.key == "Translation")
                    for (size_t at = 0; at + 4 <= var.value.size(); at += 4)
                        info.translations.emplace_back(Le(var.value, at, 2),
                                                       Le(var.value, at + 2, 2));
        }
    }
    return info;
}

} // namespace

std::optional<std::vector<IconEntry>> ReadIcoDirectory(const std::string& file,
                                                       std::string* error) {
    return Guarded<std::vector<IconEntry>>(error, [&] {
        std::vector<IconEntry> entries = Directory(file, 16);
        // Each image's byte range must lie inside the file. The comparison uses subtraction, so
        // offset + bytes cannot overflow.
        for (const IconEntry& e : entries)
            if (e.offset > file.size() || e.bytes > file.size() - e.offset)
                throw Damaged("an icon image outside the file");
        return entries;
    });
}

std::optional<std::vector<IconEntry>> ReadIconGroup(const std::string& data, std::string* error) {
    // Group entries are 14 bytes and name resources instead of offsets, so there is no range to
    // check.
    return Guarded<std::vector<IconEntry>>(error, [&] { return Directory(data, 14); });
}

std::optional<IconImage> ReadIconImage(const std::string& bytes, std::string* error) {
    return Guarded<IconImage>(error, [&] { return Image(bytes); });
}

std::optional<VersionInfo> ReadVersionInfo(const std::string& data, std::string* error) {
    return Guarded<VersionInfo>(error, [&] { return Version(data); });
}

namespace {

const std::string AsmV1 = "urn:schemas-microsoft-com:asm.v1";
const std::string AsmV2 = "urn:schemas-microsoft-com:asm.v2";
const std::string AsmV3 = "urn:schemas-microsoft-com:asm.v3";
const std::string Compatibility = "urn:schemas-microsoft-com:compatibility.v1";
const std::string Settings2005 = "http://schemas.microsoft.com/SMI/2005/WindowsSettings";
const std::string Settings2016 = "http://schemas.microsoft.com/SMI/2016/WindowsSettings";

// The elements reached from `from` along `path`, every step in namespace `ns`.
std::vector<const XmlElement*> Under(std::vector<const XmlElement*> from, const std::string& ns,
                                     std::initializer_list<const char*> path) {
    // Each step replaces the set with every child of that name in `ns`, taken over the whole
    // current set. An empty set stays empty, and an empty path returns `from` as it is.
    for (const char* step : path) {
        std::vector<const XmlElement*> next;
        for (const XmlElement* e : from)
            for (const XmlElement* child : e->Children(ns, step)) next.push_back(child);
        from = next;
    }
    return from;
}

std::string Lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Strips blanks and line ends at both ends, and text that is all blank gives "".
std::string Trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// A depth-first search by name alone, in any namespace, of the element and all of its descendants.
bool Anywhere(const XmlElement& e, const std::string& name) {
    if (e.name == name) return true;
    return std::any_of(e.children.begin(), e.children.end(),
                       [&](const XmlElement& c) { return Anywhere(c, name); });
}

} // namespace

std::vector<std::string> ManifestFaults(const std::string& xml) {
    std::string error;
    const std::optional<XmlElement> parsed = ParseXml(xml, &error);
    if (!parsed) return {"not well-formed: " + error};
    std::vector<std::string> faults;
    // Under works on vectors, so the root is wrapped in a vector of one element.
    const std::vector<const XmlElement*> root = {&*parsed};
    if (parsed->ns != AsmV1 || parsed->name != "assembly" ||
        parsed->Attribute("manifestVersion") != "1.0")
        faults.push_back("the root is not an asm.v1 assembly of manifestVersion 1.0");

    std::vector<const XmlElement*> levels;
    // The execution level may sit in the asm.v2 or the asm.v3 namespace, but across both it must
    // appear exactly once.
    for (const std::string& ns : {AsmV2, AsmV3})
        for (const XmlElement* e :
             Under(root, ns,
                   {"trustInfo", "security", "requestedPrivileges", "requestedExecutionLevel"}))
            levels.push_back(e);
    if (levels.size() != 1 || levels[0]->Attribute("level") != "asInvoker" ||
        Lower(levels[0]->Attribute("uiAccess")) == "true")
        faults.push_back("not one requestedExecutionLevel asInvoker without uiAccess");

    // Each Id is paired with the name used in its fault. Ids are lowercased before they are
    // compared, so the table is written in lowercase.
    const char* const Systems[][2] = {{"{35138b9a-5d96-4fbd-8e2d-a2440225f93a}", "Windows 7"},
                                      {"{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}", "Windows 8"},
                                      {"{1f676c76-80e1-4239-95bb-83d0f6d0da78}", "Windows 8.1"},
                                      {"{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}", "Windows 10/11"}};
    const auto os = Under(root, Compatibility, {"compatibility", "application", "supportedOS"});
    for (const auto& [id, system] : Systems)
        if (std::none_of(os.begin(), os.end(),
                         [&](const XmlElement* e) { return Lower(e->Attribute("Id")) == id; }))
            faults.push_back(std::string("no supportedOS of ") + system);

    const auto settings = Under(root, AsmV3, {"application", "windowsSettings"});
    const auto aware = Under(settings, Settings2005, {"dpiAware"});
    // dpiAware must read "true/pm", ignoring case and any blanks around it.
    if (aware.size() != 1 || Lower(Trimmed(aware[0]->text)) != "true/pm")
        faults.push_back("not one dpiAware true/pm in the 2005 settings");
    const auto awareness = Under(settings, Settings2016, {"dpiAwareness"});
    std::vector<std::string> forms;
    if (awareness.size() == 1) {
        const std::string list = awareness[0]->text;
        // Splits the text on commas. `<=` gives a trailing comma an empty last item, and empty
        // text one empty item. "PerMonitorV2, PerMonitor" gives {"permonitorv2", "permonitor"},
        // and further forms after these two are allowed.
        for (size_t at = 0; at <= list.size();) {
            const size_t comma = std::min(list.find(',', at), list.size());
            forms.push_back(Lower(Trimmed(list.substr(at, comma - at))));
            at = comma + 1;
        }
    }
    if (forms.size() < 2 || forms[0] != "permonitorv2" || forms[1] != "permonitor")
        faults.push_back("not one dpiAwareness PerMonitorV2, PerMonitor in the 2016 settings");

    // The name is searched in every element, whatever its namespace or place in the tree.
    if (Anywhere(*parsed, "activeCodePage")) faults.push_back("an activeCodePage");

    const auto ids = Under(root, AsmV1, {"dependency", "dependentAssembly", "assemblyIdentity"});
    // The architecture and the token are compared case-insensitively, and every other attribute
    // must match exactly.
    const bool controls = std::any_of(ids.begin(), ids.end(), [](const XmlElement* e) {
        const std::string arch = Lower(e->Attribute("processorArchitecture"));
        return e->Attribute("type") == "win32" &&
               e->Attribute("name") == "Microsoft.Windows.Common-Controls" &&
               e->Attribute("version") == "6.0.0.0" &&
               Lower(e->Attribute("publicKeyToken")) == "6595b64144ccf1df" &&
               (arch == "amd64" || arch == "*");
    });
    if (!controls) faults.push_back("no dependency on Common Controls 6 for amd64");
    // Empty only when every check passed. Text that does not parse gives a single fault.
    return faults;
}
