// CPU time read from /proc, for tests that judge a program's pacing from
// outside: what one process used, and how much of the machine stayed idle.
#pragma once
#include <fstream>
#include <sstream>
#include <string>
#include <sys/types.h>
#include <unistd.h>

// CPU seconds the process has used (user and system).
inline double ProcessCpuSeconds(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(in, line);
    const size_t close = line.rfind(')');
    if (close == std::string::npos) return 0;
    std::istringstream fields(line.substr(close + 2));
    std::string skip;
    for (int i = 0; i < 11; i++) fields >> skip; // state ... cmajflt
    double user = 0, system = 0;
    fields >> user >> system;
    return (user + system) / double(sysconf(_SC_CLK_TCK));
}

// The machine's CPU time so far, all cores together, in clock ticks.
struct MachineTicks {
    double busy = 0, idle = 0;

    static MachineTicks Now() {
        std::ifstream in("/proc/stat");
        std::string cpu;
        double user = 0, nice = 0, system = 0, idle = 0, iowait = 0, irq = 0, softirq = 0,
               steal = 0;
        in >> cpu >> user >> nice >> system >> idle >> iowait >> irq >> softirq >> steal;
        return {user + nice + system + irq + softirq + steal, idle + iowait};
    }
    // The share of the machine idle between `earlier` and this reading.
    double IdleSince(const MachineTicks& earlier) const {
        const double all = busy + idle - earlier.busy - earlier.idle;
        return all > 0 ? (idle - earlier.idle) / all : 0;
    }
};
