// The limited run on Windows: the child in a job of its own whose processes
// may commit at most the limit, its peak working set sampled every
// millisecond while it runs. Wine accepts the job's limit but does not
// enforce it, and reads no counters of a process that has ended; there the
// sampled peak is what shows the child kept within the limit.
#include "LimitedRun.h"

#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <chrono>

#include "WinCommandLine.h"

namespace hostile {

namespace {

// The child's peak working set in KiB; 0 when it cannot be read.
int64_t PeakWorkingSetKiB(HANDLE process) {
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    if (!GetProcessMemoryInfo(process, &counters, sizeof counters)) return 0;
    return static_cast<int64_t>(counters.PeakWorkingSetSize / 1024);
}

// A job that kills its processes when closed, each held to `limitBytes`.
HANDLE LimitedJob(uint64_t limitBytes) {
    HANDLE job = CreateJobObjectA(nullptr, nullptr);
    if (!job) return nullptr;
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (limitBytes > 0) {
        limits.BasicLimitInformation.LimitFlags |= JOB_OBJECT_LIMIT_PROCESS_MEMORY;
        limits.ProcessMemoryLimit = static_cast<SIZE_T>(limitBytes);
    }
    if (!SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits)) {
        CloseHandle(job);
        return nullptr;
    }
    return job;
}

} // namespace

Run RunLimited(const std::vector<std::string>& argv, const std::string& outFile,
               uint64_t limitBytes, int timeoutSeconds) {
    Run run;
    const auto start = std::chrono::steady_clock::now();
    HANDLE job = LimitedJob(limitBytes);
    if (!job || argv.empty()) {
        if (job) CloseHandle(job);
        return run;
    }
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE out = CreateFileA(outFile.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                             &inherit, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = INVALID_HANDLE_VALUE;
    startup.hStdOutput = out;
    startup.hStdError = out;
    PROCESS_INFORMATION process{};
    std::string line = WindowsCommandLine(argv);
    const bool started = CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE,
                                        CREATE_SUSPENDED, nullptr, nullptr, &startup, &process);
    if (out != INVALID_HANDLE_VALUE) CloseHandle(out);
    if (!started) {
        CloseHandle(job);
        return run;
    }
    if (!AssignProcessToJobObject(job, process.hProcess)) TerminateProcess(process.hProcess, 125);
    ResumeThread(process.hThread);
    const auto deadline = start + std::chrono::seconds(timeoutSeconds);
    while (WaitForSingleObject(process.hProcess, 1) == WAIT_TIMEOUT) {
        run.peakKiB = std::max(run.peakKiB, PeakWorkingSetKiB(process.hProcess));
        if (std::chrono::steady_clock::now() > deadline) {
            TerminateJobObject(job, 1);
            WaitForSingleObject(process.hProcess, INFINITE);
            run.timedOut = true;
            break;
        }
    }
    // Where the counters outlive the process (Windows itself), they hold the
    // last moments too.
    run.peakKiB = std::max(run.peakKiB, PeakWorkingSetKiB(process.hProcess));
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    DWORD code = 0;
    if (!run.timedOut && GetExitCodeProcess(process.hProcess, &code))
        run.exitCode = static_cast<int>(code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    CloseHandle(job);
    return run;
}

} // namespace hostile
