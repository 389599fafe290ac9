// A program run in a child process under a memory limit, timed, its peak
// memory measured. The hostile start-up test and its benchmark share it.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace hostile {

struct Run {
    int exitCode = -1; // -1 when the child did not exit normally
    int signal = 0;    // the signal that ended it (POSIX)
    bool timedOut = false;
    double seconds = 0;
    int64_t peakKiB = 0; // the child's largest resident set (working set)
};

// Runs `argv` with its output to `outFile`, under a limit of `limitBytes`
// (none when 0), for at most `timeoutSeconds`. The limit is the address
// space on POSIX systems and the committed memory of a job on Windows.
Run RunLimited(const std::vector<std::string>& argv, const std::string& outFile,
               uint64_t limitBytes, int timeoutSeconds);

} // namespace hostile
