// The PE reader that the Windows file checks rely on (test_winfiles.cpp), on
// images made in memory: what it reads, and that it refuses every damaged or
// cut image with a reason instead of reading past it.
#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "PeFile.h"
#include "PeTestImage.h"

namespace {

using namespace pe_test;

PeResource Res(uint32_t type, uint32_t id, uint32_t language, const std::string& data) {
    PeResource r;
    r.type = type;
    r.id = id;
    r.language = language;
    r.data = data;
    return r;
}

// Both manifests share id 1 and differ only in language (0 and 1031), so the reader must keep them
// as two entries rather than merging them by id.
ImageContents Typical(bool pe32Plus = true) {
    ImageContents contents;
    contents.pe32Plus = pe32Plus;
    contents.imports = {"KERNEL32.dll", "zlib1.dll", "msvcrt.dll"};
    contents.delayImports = {"SDL2.dll"};
    contents.resources = {
        Res(PeType::Icon, 1, 1033, "first icon"), Res(PeType::Icon, 2, 1033, "second"),
        Res(PeType::GroupIcon, 1, 1033, "group"), Res(PeType::Manifest, 1, 0, "<assembly/>"),
        Res(PeType::Manifest, 1, 1031, "<other/>")};
    return contents;
}

// Reads four bytes little-endian: the loop starts at the highest byte and shifts it up, so the
// bytes 01 02 03 04 give 0x04030201.
uint32_t Get32(const std::string& b, size_t at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; i--) v = v << 8 | static_cast<uint8_t>(b[at + i]);
    return v;
}

// The file offset of what address `rva` holds in an image made here.
size_t FileAt(uint32_t rva) {
    // Assumes `rva` lies in the section that begins at SectionRva in memory and at SectionFile in
    // the file, so SectionRva + 0x10 maps to SectionFile + 0x10.
    return rva - SectionRva + SectionFile;
}

// The parameter is pe32Plus, so each case runs on a PE32+ image and on a PE32 image.
class PeReader : public ::testing::TestWithParam<bool> {};

TEST_P(PeReader, ReadsImportsDelayImportsAndResources) {
    const std::string image = BuildImage(Typical(GetParam()));
    std::string error;
    const std::optional<PeFile> pe = ReadPeFile(image, &error);
    ASSERT_TRUE(pe) << error;
    EXPECT_EQ(pe->pe32Plus, GetParam());
    // These are the PE format's machine values for x64 and x86.
    EXPECT_EQ(pe->machine, GetParam() ? 0x8664 : 0x14c);
    EXPECT_FALSE(pe->dll);
    EXPECT_EQ(pe->imports, (std::vector<std::string>{"KERNEL32.dll", "zlib1.dll", "msvcrt.dll"}));
    EXPECT_EQ(pe->delayImports, std::vector<std::string>{"SDL2.dll"});

    ASSERT_EQ(pe->resources.size(), 5u);
    const auto icons = pe->Resources(PeType::Icon);
    ASSERT_EQ(icons.size(), 2u);
    EXPECT_EQ(icons[0]->id, 1u);
    EXPECT_EQ(icons[0]->data, "first icon");
    EXPECT_EQ(icons[1]->data, "second");
    EXPECT_EQ(icons[1]->language, 1033u);
    const auto manifests = pe->Resources(PeType::Manifest);
    ASSERT_EQ(manifests.size(), 2u) << "one manifest per language";
    EXPECT_EQ(manifests[0]->language, 0u);
    EXPECT_EQ(manifests[0]->data, "<assembly/>");
    ASSERT_NE(pe->Resource(PeType::GroupIcon, 1), nullptr);
    EXPECT_EQ(pe->Resource(PeType::GroupIcon, 1)->data, "group");
    // A missing id of a present type and an absent type both give nullptr.
    EXPECT_EQ(pe->Resource(PeType::GroupIcon, 2), nullptr);
    EXPECT_EQ(pe->Resource(PeType::Version, 1), nullptr);
}

std::string WidthName(const ::testing::TestParamInfo<bool>& param) {
    return param.param ? "Pe32Plus" : "Pe32";
}

// WidthName names the two runs Pe32Plus and Pe32 instead of 0 and 1.
INSTANTIATE_TEST_SUITE_P(Widths, PeReader, ::testing::Values(true, false), WidthName);

TEST(PeReaderLimits, AnImageWithoutTablesHasNoImportsOrResources) {
    std::string error;
    const std::optional<PeFile> pe = ReadPeFile(BuildImage(ImageContents{}), &error);
    ASSERT_TRUE(pe) << error;
    EXPECT_TRUE(pe->imports.empty());
    EXPECT_TRUE(pe->delayImports.empty());
    EXPECT_TRUE(pe->resources.empty());
}

TEST(PeReaderLimits, RefusesEveryCutOfAnImage) {
    const std::string image = BuildImage(Typical());
    // First confirms that the whole image reads, so any failure below comes from the cut alone.
    ASSERT_TRUE(ReadPeFile(image, nullptr));
    // Tries every prefix length from 0 up to one byte short; each must fail and set an error.
    for (size_t size = 0; size < image.size(); size++) {
        std::string error;
        EXPECT_FALSE(ReadPeFile(image.substr(0, size), &error)) << "cut at " << size;
        EXPECT_FALSE(error.empty()) << "cut at " << size;
    }
}

// `what` labels the case when it is printed, `apply` damages a fresh copy of the typical image,
// and `reason` must appear somewhere in the error text.
struct Damage {
    const char* what;
    std::function<void(std::string&)> apply;
    const char* reason; // a part of the error
};

// Lets gtest print a case by its label instead of dumping the struct's bytes.
void PrintTo(const Damage& damage, std::ostream* out) {
    *out << damage.what;
}

class PeDamage : public ::testing::TestWithParam<Damage> {};

TEST_P(PeDamage, IsRefusedWithItsReason) {
    std::string image = BuildImage(Typical());
    GetParam().apply(image);
    std::string error;
    EXPECT_FALSE(ReadPeFile(image, &error));
    EXPECT_NE(error.find(GetParam().reason), std::string::npos) << error;
}

// The root of the resource tree in an image made from Typical().
size_t ResourceRoot(const std::string& b) {
    // Data directory 2 holds the resource table's RVA, which is turned into a file offset.
    return FileAt(Get32(b, DirectoryAt(true, 2)));
}

// In the PE layout, 0x3C holds the NT header offset, NtHeaders + 6 the section count and NtHeaders
// + 20 the optional header size. Optional + 240 is the first section header of a PE32+ image, and
// its + 16 is the raw data size. An import descriptor's + 12 is its name RVA, and a resource
// directory's + 20 is its first entry's offset, whose high bit marks a subdirectory.
const Damage Damages[] = {
    {"not MZ", [](std::string& b) { b[0] = 'Z'; }, "MZ"},
    {"header offset past the end", [](std::string& b) { Put(b, 0x3C, b.size() - 8, 4); },
     "PE signature"},
    {"no PE signature", [](std::string& b) { b[NtHeaders + 1] = 'X'; }, "PE signature"},
    {"unknown optional magic", [](std::string& b) { Put(b, Optional, 0x107, 2); },
     "optional header"},
    {"optional header too short", [](std::string& b) { Put(b, NtHeaders + 20, 100, 2); },
     "too short"},
    {"no sections", [](std::string& b) { Put(b, NtHeaders + 6, 0, 2); }, "section count"},
    {"a section past the end", [](std::string& b) { Put(b, Optional + 240 + 16, 0x10000, 4); },
     "past the end"},
    {"import table outside the sections",
     [](std::string& b) { Put(b, DirectoryAt(true, 1), 0x9000, 4); }, "outside"},
    {"import name outside the sections",
     [](std::string& b) { Put(b, FileAt(Get32(b, DirectoryAt(true, 1))) + 12, 0x20, 4); },
     "outside"},
    {"unterminated import name",
     [](std::string& b) {
         // Overwrites everything from this name to the end with 'a', so no terminating zero
         // follows the name.
         const size_t at = b.find("msvcrt.dll");
         for (size_t i = at; i < b.size(); i++) b[i] = 'a';
     },
     "unterminated"},
    {"resource directory pointing at itself",
     [](std::string& b) { Put(b, ResourceRoot(b) + 20, 0x80000000u, 4); }, "depth"},
    {"resource data where a directory belongs",
     [](std::string& b) {
         const size_t root = ResourceRoot(b);
         // Clearing the high bit makes the root's first entry a data entry at the type level,
         // where a directory is required.
         Put(b, root + 20, Get32(b, root + 20) & 0x7fffffffu, 4);
     },
     "depth"},
    {"resource data outside the sections",
     [](std::string& b) {
         const size_t root = ResourceRoot(b);
         // Follows the first type's subdirectory, then at the next line that type's first id
         // subdirectory.
         const size_t type = root + (Get32(b, root + 20) & 0x7fffffffu);
         const size_t id = root + (Get32(b, type + 20) & 0x7fffffffu);
         // The first language entry is a data entry, and its + 4 is the data size; setting it to
         // 0x100000 carries the data beyond every section.
         Put(b, root + Get32(b, id + 20) + 4, 0x100000, 4);
     },
     "outside"},
    {"resource directory past the end",
     [](std::string& b) { Put(b, ResourceRoot(b) + 20, 0x80100000u, 4); }, "truncated"},
};

INSTANTIATE_TEST_SUITE_P(Images, PeDamage, ::testing::ValuesIn(Damages));

TEST(PeReaderLimits, SurvivesRandomDamageAndGarbage) {
    const std::string image = BuildImage(Typical());
    // A fixed seed makes every round repeat identically.
    std::mt19937 random(20240611);
    size_t refused = 0;
    for (int round = 0; round < 3000; round++) {
        std::string damaged = image;
        const int flips = 1 + static_cast<int>(random() % 8);
        for (int i = 0; i < flips; i++)
            damaged[random() % damaged.size()] = static_cast<char>(random());
        std::string error;
        // A damaged image may still read; only a refusal must come with an error.
        if (!ReadPeFile(damaged, &error)) {
            EXPECT_FALSE(error.empty());
            refused++;
        }
    }
    // Across 3000 rounds at least one image must be refused.
    EXPECT_GT(refused, 0u);
    for (size_t size : {1u, 63u, 64u, 512u, 4096u}) {
        std::string garbage(size, '\0');
        for (char& c : garbage) c = static_cast<char>(random());
        // The MZ prefix gets the garbage past the first check; size 1 stays purely random.
        if (size >= 2) garbage[0] = 'M', garbage[1] = 'Z';
        EXPECT_FALSE(ReadPeFile(garbage, nullptr)) << size << " bytes";
    }
}

struct DllCase {
    const char* name;
    bool system;
};

TEST(WindowsSystemDlls, OnlyTheSystemsOwnAreAllowed) {
    const DllCase cases[] = {
        {"KERNEL32.dll", true},
        {"kernel32.dll", true},
        {"msvcrt.dll", true},
        {"d3d9.dll", true},
        {"OPENGL32.dll", true},
        {"api-ms-win-crt-runtime-l1-1-0.dll", true},
        {"API-MS-WIN-CORE-SYNCH-L1-2-0.DLL", true},
        {"zlib1.dll", false},
        {"SDL2.dll", false},
        {"libwinpthread-1.dll", false},
        {"libgcc_s_seh-1.dll", false},
        {"libstdc++-6.dll", false},
        {"kernel32", false},
        {"kernel32.dll.evil", false},
        {"..\\kernel32.dll", false},
        {"api-ms-win-..\\zlib1.dll", false},
        {"", false},
    };
    // The cases show the check ignores case, takes api-ms-win names, and rejects missing or extra
    // extensions, path parts and the empty name.
    for (const DllCase& c : cases) EXPECT_EQ(IsWindowsSystemDll(c.name), c.system) << c.name;
}

} // namespace
