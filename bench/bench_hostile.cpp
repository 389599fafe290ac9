// Start-up of the game on each hostile data root of the tests laid over the
// generated data set, in a child process (the replay tool with no frames):
// wall time per start and the child's peak resident memory. The budget says a
// start takes under 2 seconds and never 1 GiB, whatever the data.
#include <benchmark/benchmark.h>

#ifdef VREM_REPLAY
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "HostileCasesPosix.h"
#include "LimitedRun.h"

namespace {

namespace fs = std::filesystem;

// The folder holding every built root, removed when the program ends.
struct Scratch {
    std::string path;
    Scratch() {
        std::string pattern = (fs::temp_directory_path() / "vrem-bench-XXXXXX").string();
        if (mkdtemp(pattern.data())) path = pattern;
    }
    ~Scratch() {
        std::error_code ec;
        if (!path.empty()) fs::remove_all(path, ec);
    }
};

// The root of `c`, built on first use; "" for the real data alone.
std::string Root(const hostile::Case* c) {
    static Scratch scratch;
    static std::map<std::string, std::string> built;
    if (!c) return "";
    auto it = built.find(c->name);
    if (it != built.end()) return it->second;
    const std::string root = scratch.path + "/" + c->name;
    c->build(root);
    return built[c->name] = root;
}

// Times the start-up on the generated data with `c`'s root laid over it.
void BM_StartUp(benchmark::State& state, const hostile::Case* c) {
    const std::string data = VREM_BUILD_DIR "/data/";
    if (!fs::is_directory(data + "base")) {
        state.SkipWithError("no generated data set in the build folder");
        return;
    }
    std::vector<std::string> argv = {VREM_REPLAY,        "--frames", "0",
                                     "--size",           "320x240",  "ld:" + data + "base",
                                     "ld:" + data + "kl"};
    const std::string root = Root(c);
    if (!root.empty()) argv.push_back("ld:" + root);
    int64_t peak = 0;
    for (auto _ : state) {
        const hostile::Run run = hostile::RunLimited(argv, "/dev/null", 0, 120);
        if (run.exitCode != 0) {
            state.SkipWithError("the start-up did not end with code 0");
            return;
        }
        state.SetIterationTime(run.seconds);
        peak = std::max(peak, run.peakKiB);
    }
    state.counters["peak_MiB"] = static_cast<double>(peak) / 1024.0;
}

// One case per hostile root, after the real data alone.
const bool Registered = [] {
    benchmark::RegisterBenchmark("BM_StartUp/real_data", BM_StartUp, nullptr)
        ->UseManualTime()
        ->Iterations(3)
        ->Unit(benchmark::kMillisecond);
    for (const auto* cases : {&hostile::PortableCases(), &hostile::PosixCases()})
        for (const hostile::Case& c : *cases)
            benchmark::RegisterBenchmark((std::string("BM_StartUp/") + c.name).c_str(), BM_StartUp,
                                         &c)
                ->UseManualTime()
                ->Iterations(3)
                ->Unit(benchmark::kMillisecond);
    return true;
}();

} // namespace
#endif
