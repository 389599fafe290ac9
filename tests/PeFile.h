// A reader of Windows program files (PE32 and PE32+) from their bytes, on any
// system: the DLLs a program imports, at start or delay-loaded, and its
// resources. Every offset and size the file states is checked against the
// file before it is followed, so a damaged or hostile file is refused with a
// reason, never read past its end.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// One resource: its type and name, each a number or (when `...Name` is not
// empty) a string, its language and its bytes.
struct PeResource {
    uint32_t type = 0;
    std::string typeName;
    uint32_t id = 0;
    std::string name;
    uint32_t language = 0;
    std::string data;
};

struct PeFile {
    uint16_t machine = 0;
    bool pe32Plus = false; // 64-bit image
    bool dll = false;
    std::vector<std::string> imports;      // DLL names as the file writes them
    std::vector<std::string> delayImports; // the same for delay-loaded DLLs
    std::vector<PeResource> resources;

    // The resources of numeric `type`, in the file's order.
    std::vector<const PeResource*> Resources(uint32_t type) const;
    // The resource of numeric `type` and `id` (any language), or null.
    const PeResource* Resource(uint32_t type, uint32_t id) const;
};

// Resource types, as winuser.h numbers them.
namespace PeType {
constexpr uint32_t Icon = 3;
constexpr uint32_t GroupIcon = 14;
constexpr uint32_t Version = 16;
constexpr uint32_t Manifest = 24;
} // namespace PeType

// Reads a program file; nullopt with the reason in `error` when it is not a
// well-formed PE image or anything it points at lies outside it.
std::optional<PeFile> ReadPeFile(const std::string& bytes, std::string* error);

// Whether `dll` is one every Windows installs itself (letter case ignored):
// the system's own libraries and its API sets.
bool IsWindowsSystemDll(const std::string& dll);
