// Fault report helpers shared by every system's fault handler; platform only.
#pragma once
#include <cstdint>

// Longest source path the report handles.
constexpr int PlatFaultPathSize = 1024;

// 3 for a file among the program's sources, 2 elsewhere in the repository,
// 1 for any other named file, 0 for none. The fault handlers report the
// innermost frame of the best rank.
int PlatFaultFileRank(const char* file);

// The best source line found for a fault so far: the innermost frame of the
// highest rank.
struct PlatFaultSite {
    int rank = 0;
    int line = 0;
    char file[PlatFaultPathSize] = {};
};

// Keeps `file`:`line` in `site` when it ranks above what is there; returns
// true once a line in the program's own sources is known (the search can stop).
bool PlatFaultConsider(PlatFaultSite& site, const char* file, int line);
