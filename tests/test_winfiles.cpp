// The Windows programs as they ship, read from Linux: every program in the
// install folder imports only DLLs that Windows installs itself (wine has
// others, so running them there proves nothing), and each carries our icon,
// its version information and the application manifest. scripts/windows.sh
// --test runs this with
//   VREM_WINE_INSTALL  the Windows install folder (launcher.exe, bin\, data\)
//   VREM_WINE_TOOLS    the cross-built test tools (importuser.exe)
// and without them every case is skipped.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>

#include "PeFile.h"
#include "TestSupport.h"
#include "WinResources.h"

namespace {

namespace fs = std::filesystem;

std::string Env(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// A shipped program and what its version information must say.
struct Shipped {
    const char* path; // below the install folder
    const char* description;
    const char* build; // the game programs' build, as in their window titles
};

const Shipped Programs[] = {
    {"launcher.exe", "Vrem! launcher", nullptr},
    {"bin/vrem_dx9.exe", "Vrem! (Direct3D 9)", "b380"},
    {"bin/vrem_gl.exe", "Vrem! (OpenGL)", "b82"},
    {"bin/vrem_replay.exe", "Vrem! scripted runner (headless)", nullptr},
};

void PrintTo(const Shipped& shipped, std::ostream* out) {
    *out << shipped.path;
}

// The DLLs the program imports, at start or delay-loaded, that Windows does
// not install itself.
std::vector<std::string> ForeignDlls(const PeFile& pe) {
    std::vector<std::string> foreign;
    for (const auto* list : {&pe.imports, &pe.delayImports})
        for (const std::string& dll : *list)
            if (!IsWindowsSystemDll(dll)) foreign.push_back(dll);
    return foreign;
}

std::string Joined(const std::vector<std::string>& items) {
    std::string out;
    for (const std::string& item : items) out += (out.empty() ? "" : ", ") + item;
    return out;
}

class WinFiles : public ::testing::Test {
  protected:
    std::string install = Env("VREM_WINE_INSTALL"), tools = Env("VREM_WINE_TOOLS");

    void SetUp() override {
        if (install.empty() || tools.empty())
            GTEST_SKIP() << "VREM_WINE_INSTALL or VREM_WINE_TOOLS is not set: run by "
                            "scripts/windows.sh --test";
    }
    // The program file read and parsed; fails the test when it cannot be.
    static PeFile Read(const std::string& path) {
        std::string error;
        std::optional<PeFile> pe = ReadPeFile(ReadFileBytes(path), &error);
        EXPECT_TRUE(pe) << path << ": " << error;
        return pe.value_or(PeFile{});
    }
    // Every program and library below the install folder, by relative path.
    std::set<std::string> Found() const {
        std::set<std::string> found;
        for (const auto& entry : fs::recursive_directory_iterator(install)) {
            std::string ext = entry.path().extension().string();
            std::transform(ext.begin(), ext.end(), ext.begin(), ::tolower);
            if (entry.is_regular_file() && (ext == ".exe" || ext == ".dll"))
                found.insert(fs::relative(entry.path(), install).generic_string());
        }
        return found;
    }
};

TEST_F(WinFiles, EveryShippedProgramImportsOnlyWindowsOwnDlls) {
    const std::set<std::string> found = Found();
    for (const std::string& file : found) {
        const PeFile pe = Read(install + "/" + file);
        EXPECT_EQ(pe.machine, 0x8664) << file << ": not x86-64";
        EXPECT_FALSE(pe.imports.empty()) << file;
        EXPECT_EQ(Joined(ForeignDlls(pe)), "") << file << " imports DLLs Windows does not have";
    }
    std::set<std::string> expected;
    for (const Shipped& program : Programs) expected.insert(program.path);
    EXPECT_EQ(found, expected) << "every shipped program needs its checks below";
}

TEST_F(WinFiles, TheImportCheckCatchesADllOfOurOwn) {
    const PeFile pe = Read(tools + "/importuser.exe");
    EXPECT_EQ(Joined(ForeignDlls(pe)), "importprobe.dll");
    EXPECT_NE(std::find(pe.imports.begin(), pe.imports.end(), "KERNEL32.dll"), pe.imports.end());
    const PeFile dll = Read(tools + "/importprobe.dll");
    EXPECT_TRUE(dll.dll);
    EXPECT_FALSE(pe.dll);
}

class ShippedProgram : public WinFiles, public ::testing::WithParamInterface<Shipped> {
  protected:
    PeFile pe;
    void SetUp() override {
        WinFiles::SetUp();
        if (!IsSkipped()) pe = Read(install + "/" + GetParam().path);
    }
};

// One icon group, id 1 (the one Explorer shows and SDL's hint names), with
// every size Windows asks for, each image valid and of its stated size.
TEST_P(ShippedProgram, CarriesTheIconAtEverySize) {
    const auto groups = pe.Resources(PeType::GroupIcon);
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[0]->id, 1u);
    std::string error;
    const auto entries = ReadIconGroup(groups[0]->data, &error);
    ASSERT_TRUE(entries) << error;
    std::set<int> sizes;
    for (const IconEntry& e : *entries) {
        SCOPED_TRACE(std::to_string(e.width) + " px");
        sizes.insert(e.width);
        EXPECT_EQ(e.height, e.width);
        EXPECT_EQ(e.bitCount, 32);
        const PeResource* icon = pe.Resource(PeType::Icon, e.id);
        ASSERT_NE(icon, nullptr) << "no icon image " << e.id;
        EXPECT_EQ(icon->data.size(), e.bytes);
        const auto image = ReadIconImage(icon->data, &error);
        ASSERT_TRUE(image) << error;
        EXPECT_EQ(image->width, e.width);
        EXPECT_EQ(image->height, e.height);
        if (!image->png) {
            EXPECT_EQ(image->bitCount, 32);
        }
    }
    for (int size : {16, 20, 24, 32, 40, 48, 64, 128, 256})
        EXPECT_EQ(sizes.count(size), 1u) << "no " << size << " px icon";
}

// Version information naming the product, the program and its build, with
// the project's version in both the fixed part and the strings.
TEST_P(ShippedProgram, CarriesItsVersionInformation) {
    const auto versions = pe.Resources(PeType::Version);
    ASSERT_EQ(versions.size(), 1u);
    EXPECT_EQ(versions[0]->id, 1u);
    std::string error;
    const auto info = ReadVersionInfo(versions[0]->data, &error);
    ASSERT_TRUE(info) << error;

    const std::string version = VREM_PROJECT_VERSION;
    std::vector<uint16_t> numbers;
    for (size_t at = 0; at <= version.size();) {
        const size_t dot = std::min(version.find('.', at), version.size());
        numbers.push_back(static_cast<uint16_t>(std::stoi(version.substr(at, dot - at))));
        at = dot + 1;
    }
    numbers.resize(4, 0);
    EXPECT_EQ(std::vector<uint16_t>(info->fileVersion, info->fileVersion + 4), numbers);
    EXPECT_EQ(std::vector<uint16_t>(info->productVersion, info->productVersion + 4), numbers);

    // Windows finds the strings through the translation that names them.
    ASSERT_FALSE(info->translations.empty());
    char key[9];
    std::snprintf(key, sizeof key, "%04X%04X", info->translations[0].first,
                  info->translations[0].second);
    ASSERT_EQ(info->tables.count(key), 1u) << "no string table " << key;
    std::map<std::string, std::string> strings = info->tables.at(key);
    const std::string file = fs::path(GetParam().path).filename().string();
    EXPECT_EQ(strings["ProductName"], "Vrem!");
    EXPECT_EQ(strings["ProductVersion"], version);
    EXPECT_EQ(strings["FileVersion"], version);
    EXPECT_EQ(strings["OriginalFilename"], file);
    EXPECT_EQ(strings["InternalName"], file.substr(0, file.size() - 4));
    EXPECT_EQ(strings["FileDescription"], GetParam().description);
    if (GetParam().build) {
        EXPECT_EQ(strings["Build"], GetParam().build);
        const std::string title =
            std::string("Vrem! ") + GetParam().build + ", v" + std::to_string(numbers[1]);
        EXPECT_EQ(strings["Comments"], title) << "the window title";
    } else {
        EXPECT_EQ(strings.count("Build"), 0u);
    }
}

// One manifest, the process's (id 1), that passes every check.
TEST_P(ShippedProgram, CarriesTheManifest) {
    const auto manifests = pe.Resources(PeType::Manifest);
    ASSERT_EQ(manifests.size(), 1u) << "a second manifest (the toolchain's default?)";
    EXPECT_EQ(manifests[0]->id, 1u);
    EXPECT_EQ(Joined(ManifestFaults(manifests[0]->data)), "");
}

std::string ProgramName(const ::testing::TestParamInfo<Shipped>& param) {
    return fs::path(param.param.path).stem().string();
}

INSTANTIATE_TEST_SUITE_P(Install, ShippedProgram, ::testing::ValuesIn(Programs), ProgramName);

} // namespace
