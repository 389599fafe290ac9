// MaskOverlap on the workloads of the comparison with pygame
// (overlap_vs_pygame.sh): one call per iteration, going through the
// placements in order.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "ArrayCollision.h"
#include "OverlapWorkloads.h"

namespace {

void BM_Overlap(benchmark::State& state, const char* name) {
    const overlap_workloads::Workload* found = nullptr;
    // Names in All() are distinct, so at most one workload matches; a name not among them skips
    // the run rather than timing nothing.
    for (const auto& w : overlap_workloads::All())
        if (w.name == name) found = &w;
    if (found == nullptr) {
        state.SkipWithError("no such workload");
        return;
    }
    const overlap_workloads::Workload& w = *found;
    const size_t count = w.placements.size();
    size_t i = 0;
    int64_t hits = 0;
    for (auto _ : state) {
        const overlap_workloads::Placement& s = w.placements[i];
        hits += MaskOverlap(*w.a, s.ax, s.ay, *w.b, s.bx, s.by);
        // Wraps to 0 after the last placement, so runs longer than 100000 or 1000000 iterations
        // repeat the placements in the same order.
        i = i + 1 == count ? 0 : i + 1;
    }
    // Using the summed hits keeps the overlap calls from being optimised away.
    benchmark::DoNotOptimize(hits);
}
BENCHMARK_CAPTURE(BM_Overlap, PlayerFloor, "player_floor");
BENCHMARK_CAPTURE(BM_Overlap, Noise32Level, "noise32_level");
BENCHMARK_CAPTURE(BM_Overlap, DotLevel, "dot_level");
BENCHMARK_CAPTURE(BM_Overlap, DiscPlayer, "disc_player");

} // namespace
