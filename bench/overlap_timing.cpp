// The C++ side of the overlap comparison with pygame (overlap_vs_pygame.py).
//
//   vrem_overlap_timing write DIR          writes the workloads' masks and placements
//   vrem_overlap_timing time DIR REPS      times MaskOverlap on them, REPS passes each
//
// `time` reads everything back from DIR, so that builds of different versions
// are timed on the same bytes. It writes DIR/NAME.answers (one byte per
// placement, 0 or 1) and prints one line per workload: its name, the number of
// placements, the number of overlaps and the nanoseconds per call of each pass.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "ArrayCollision.h"
#include "Body.h"
#include "OverlapWorkloads.h"

namespace {

using overlap_workloads::Placement;

// Writes `size` bytes to `path`; false on failure.
bool WriteFile(const std::string& path, const void* data, size_t size) {
    std::ofstream out(path, std::ios::binary);
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
    return static_cast<bool>(out);
}

// The whole file at `path`; empty when it cannot be read.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

// A mask file: width and height as 32-bit integers, then one byte per cell row by row.
bool WriteMask(const std::string& path, const CollisionMask& mask) {
    std::string data(8, '\0');
    const int32_t size[2] = {mask.width, mask.height};
    std::copy_n(reinterpret_cast<const char*>(size), 8, data.begin());
    for (int32_t cy = 0; cy < mask.height; ++cy)
        for (int32_t cx = 0; cx < mask.width; ++cx)
            data.push_back(static_cast<char>(MaskCell(mask, cx, cy)));
    return WriteFile(path, data.data(), data.size());
}

// The body of a mask file, built cell by cell as the game builds masks; a body
// without cells when the file is missing or malformed.
Body ReadMask(const std::string& path) {
    const std::string data = ReadFile(path);
    Body body;
    if (data.size() < 8) return body;
    int32_t size[2];
    std::copy_n(data.data(), 8, reinterpret_cast<char*>(size));
    if (size[0] < 1 || size[1] < 1 || data.size() - 8 != size_t(size[0]) * size_t(size[1]))
        return body;
    body.mask = NewMask(size[0], size[1]);
    for (int32_t cy = 0; cy < size[1]; ++cy)
        for (int32_t cx = 0; cx < size[0]; ++cx)
            if (data[8 + size_t(cy) * size_t(size[0]) + size_t(cx)] != 0)
                SetMaskCell(body.mask, cx, cy, 1);
    return body;
}

int Write(const std::string& dir) {
    std::ofstream manifest(dir + "/manifest.txt");
    std::map<std::string, const Body*> masks;
    for (const auto& w : overlap_workloads::All()) {
        masks[w.aName] = w.a;
        masks[w.bName] = w.b;
        const auto& p = w.placements;
        if (!WriteFile(dir + "/" + w.name + ".placements", p.data(), p.size() * sizeof(p[0])))
            return 1;
        manifest << w.name << ' ' << w.aName << ' ' << w.bName << ' ' << p.size() << '\n';
    }
    for (const auto& [name, body] : masks)
        if (!WriteMask(dir + "/" + name + ".mask", body->mask)) return 1;
    return manifest ? 0 : 1;
}

// Processor nanoseconds per call of one pass of MaskOverlap over the placements,
// gone through `loops` times; sets `hits` to the number of overlaps, which keeps
// the calls from being dropped. Processor time, not wall time: on a shared
// machine the wall clock also counts the time other programs take.
double TimePass(const Body& a, const Body& b, const std::vector<Placement>& spots, int loops,
                int64_t& hits) {
    const std::clock_t start = std::clock();
    hits = 0;
    for (int i = 0; i < loops; ++i)
        for (const Placement& s : spots) hits += MaskOverlap(a, s.ax, s.ay, b, s.bx, s.by);
    const std::clock_t end = std::clock();
    return static_cast<double>(end - start) * (1e9 / CLOCKS_PER_SEC) /
           (static_cast<double>(spots.size()) * loops);
}

int Time(const std::string& dir, int reps) {
    std::ifstream manifest(dir + "/manifest.txt");
    std::string name, aName, bName;
    size_t count = 0;
    std::map<std::string, Body> masks;
    while (manifest >> name >> aName >> bName >> count) {
        for (const std::string& m : {aName, bName})
            if (!masks.count(m)) masks[m] = ReadMask(dir + "/" + m + ".mask");
        const Body &a = masks[aName], &b = masks[bName];
        const std::string raw = ReadFile(dir + "/" + name + ".placements");
        if (!a.mask.cells || !b.mask.cells || raw.size() != count * sizeof(Placement)) {
            std::fprintf(stderr, "workload %s is missing or malformed in %s\n", name.c_str(),
                         dir.c_str());
            return 1;
        }
        std::vector<Placement> spots(count);
        std::copy_n(raw.data(), raw.size(), reinterpret_cast<char*>(spots.data()));
        std::string answers(count, '\0');
        for (size_t i = 0; i < count; ++i)
            answers[i] = static_cast<char>(
                MaskOverlap(a, spots[i].ax, spots[i].ay, b, spots[i].bx, spots[i].by));
        if (!WriteFile(dir + "/" + name + ".answers", answers.data(), answers.size())) return 1;
        // At least two million calls per pass, for the clock's resolution.
        const int loops = static_cast<int>(std::max<size_t>(1, 2000000 / count));
        int64_t hits = 0;
        TimePass(a, b, spots, 1, hits); // warms the caches
        std::vector<double> ns;
        for (int r = 0; r < reps; ++r) ns.push_back(TimePass(a, b, spots, loops, hits));
        hits /= loops;
        std::printf("%s %zu %lld", name.c_str(), count, static_cast<long long>(hits));
        for (double t : ns) std::printf(" %.3f", t);
        std::printf("\n");
    }
    return masks.empty() ? 1 : 0;
}

} // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 2 ? argv[1] : "";
    if (mode == "write" && argc == 3) return Write(argv[2]);
    if (mode == "time" && argc == 4) return Time(argv[2], std::max(1, std::atoi(argv[3])));
    std::fprintf(stderr, "usage: %s write DIR | time DIR REPS\n", argv[0]);
    return 2;
}
