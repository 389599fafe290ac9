// What the budget tests of every system share: a refusal measured in a child
// process, the careful open checked on one file, and fresh folders for the
// index and the sound service.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

#include "IndexedFile.h"
#include "TestSupport.h"
#include "platform/PlatformFiles.h"
#include "platform/PlatformSound.h"
#include "platform/PlatformZip.h"

namespace budget_test {

// Growth allowed for a refusal: the file itself and small change, nothing of
// the size declared.
constexpr int64_t RefusalGrowthKiB = 24 << 10;

// Runs `work` and ends the process: with code 0 when `work` returned true
// while the peak resident memory grew by less than RefusalGrowthKiB, else 1.
// Meant for the child of EXPECT_EXIT, whose peak starts near the test's own.
[[noreturn]] inline void ExitAfterRefusal(const std::function<bool()>& work) {
    const int64_t before = PeakResidentKiB();
    const bool refused = work();
    const int64_t growth = PeakResidentKiB() - before;
    std::fprintf(stderr, "refused: %s, peak grew by %lld KiB\n", refused ? "yes" : "no",
                 static_cast<long long>(growth));
    std::fflush(stderr);
    std::_Exit(refused && before >= 0 && growth < RefusalGrowthKiB ? 0 : 1);
}

// Expects PlatFileOpen and PlatReadFile with a limit of 100 bytes to open
// `path` with `size` bytes, or to refuse it at once when `size` is -1.
inline void ExpectCarefulOpen(const std::string& path, int64_t size) {
    SCOPED_TRACE(path);
    // A FIFO must not block the open: if it did, the test would hang.
    PlatFile* file = PlatFileOpen(path, 100);
    EXPECT_EQ(file != nullptr, size >= 0);
    EXPECT_EQ(PlatFileSize(file), size >= 0 ? size : 0);
    std::string bytes;
    EXPECT_EQ(PlatReadFile(path, &bytes, 100), size >= 0);
    EXPECT_EQ(static_cast<int64_t>(bytes.size()), size >= 0 ? size : 0);
    PlatFileClose(file);
}

// Each test indexes in a fresh folder with the whole budget.
class IndexBudget : public ::testing::Test {
  protected:
    void SetUp() override {
        saved = PlatCurrentDir();
        CreateAssetIndex();
    }
    void TearDown() override {
        PlatSetCurrentDir(saved);
        PlatZipCloseAll();
        CreateAssetIndex();
    }
    // Indexes `folder` as a data root.
    void IndexRoot(const std::string& folder) {
        ASSERT_TRUE(PlatSetCurrentDir(folder));
        IndexDirectory(AssetIndex, "", 16);
        PlatSetCurrentDir(saved);
    }
    // `count` empty files under `folder`, 255 to a sub-folder, so that each
    // full sub-folder costs the budget 256 entries. (Wine looks through a
    // whole folder for every new name: one folder of the budget's size
    // would take minutes to fill.)
    static void Files(const std::string& folder, int count) {
        for (int i = 0; i < count; i++) {
            const std::string sub = folder + "/d" + std::to_string(i / 255);
            if (i % 255 == 0) std::filesystem::create_directories(sub);
            std::ofstream(sub + "/f" + std::to_string(i));
        }
    }
    TempDir dir;
    std::string saved;
};

// Each test starts the sound service without a device, Ogg registered.
class SoundBudget : public ::testing::Test {
  protected:
    void SetUp() override {
        SetEnv("SDL_AUDIODRIVER", "vrem-no-such-driver");
        PlatSoundInit();
        PlatSoundRegisterOgg();
    }
    void TearDown() override { PlatSoundEnd(); }
    static bool LoadBytes(const std::string& bytes, int flags) {
        return PlatSoundLoadMemory(1, bytes.data(), static_cast<int64_t>(bytes.size()), flags);
    }
};

} // namespace budget_test
