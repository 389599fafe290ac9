// Child processes of the tests on Windows: each runs in a job that ends with
// the test program, however it ends, and takes everything the child started
// with it.
#include "TestSupport.h"
#include "WinCommandLine.h"

#include <windows.h>

#include <cstring>
#include <stdexcept>
#include <thread>

namespace {

// The job every child joins; closing it (the test's end) kills them all.
HANDLE Job() {
    // A function-local static, so the job is made once, on first use, and every RunProgram call
    // shares it. JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE makes the system end all processes in the job
    // once its last handle closes, which happens at the latest when this process exits. If
    // creation fails, the null handle is cached and returned on every call.
    static HANDLE job = [] {
        HANDLE j = CreateJobObjectA(nullptr, nullptr);
        JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
        limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
        if (j)
            SetInformationJobObject(j, JobObjectExtendedLimitInformation, &limits, sizeof limits);
        return j;
    }();
    return job;
}

// Reads a pipe to its end into `text`.
void Drain(HANDLE pipe, std::string* text) {
    char buf[4096];
    DWORD got = 0;
    while (ReadFile(pipe, buf, sizeof buf, &got, nullptr) && got > 0) text->append(buf, got);
}

// The environment block of this process with `changes` ("NAME=value" sets,
// "NAME" unsets) applied.
std::string Environment(const std::vector<std::string>& changes) {
    std::vector<std::string> vars;
    if (char* block = GetEnvironmentStringsA()) {
        // The block is a run of NUL-terminated strings ended by an empty one, and the loop stops
        // at that empty string.
        for (const char* p = block; *p; p += std::strlen(p) + 1) vars.push_back(p);
        FreeEnvironmentStringsA(block);
    }
    for (const std::string& c : changes) {
        const std::string name = c.substr(0, c.find('='));
        std::erase_if(vars, [&](const std::string& v) {
            // Names match case-insensitively, and only whole names match. For the change "PATH",
            // an entry "PATHEXT=..." is kept because the character after the four letters is 'X',
            // not '='.
            return _strnicmp(v.c_str(), name.c_str(), name.size()) == 0 && v[name.size()] == '=';
        });
        // An entry without '=' only removes. One with '=' replaces any old entry of that name
        // instead of adding a second one.
        if (c.find('=') != std::string::npos) vars.push_back(c);
    }
    std::string out;
    for (const std::string& v : vars) out += v + '\0';
    // Each entry ends in NUL and the whole block ends in one more, the double NUL that
    // CreateProcessA expects of an ANSI environment block.
    return out + '\0';
}

} // namespace

RunResult RunProgram(const std::vector<std::string>& argv, const std::string& cwd,
                     const std::vector<std::string>& env, int timeoutSeconds) {
    RunResult result;
    // With no arguments nothing is started, and the result keeps exitCode -1 and empty output.
    if (argv.empty()) return result;
    // Both pipe ends are created inheritable so the child can take the write ends as its standard
    // handles.
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE outRead, outWrite, errRead, errWrite;
    if (!CreatePipe(&outRead, &outWrite, &inherit, 0) ||
        !CreatePipe(&errRead, &errWrite, &inherit, 0))
        throw std::runtime_error("pipe failed");
    // The read ends stay ours alone, so the child inherits only the write ends.
    SetHandleInformation(outRead, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(errRead, HANDLE_FLAG_INHERIT, 0);
    std::string line = WindowsCommandLine(argv);
    std::string block = Environment(env);
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = INVALID_HANDLE_VALUE;
    startup.hStdOutput = outWrite;
    startup.hStdError = errWrite;
    PROCESS_INFORMATION process{};
    // bInheritHandles TRUE hands the pipe write ends to the child. CREATE_SUSPENDED keeps it from
    // running until it is in the job, so nothing it starts can run outside the job.
    const bool started =
        CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE, CREATE_SUSPENDED, block.data(),
                       cwd.empty() ? nullptr : cwd.c_str(), &startup, &process);
    // Our copies of the write ends must close whether or not the start succeeded. While this
    // process still held a writer, ReadFile would never see the pipe's end.
    CloseHandle(outWrite);
    CloseHandle(errWrite);
    if (started) {
        AssignProcessToJobObject(Job(), process.hProcess);
        ResumeThread(process.hThread);
        // Two readers run at once, so a child that fills one pipe while we read the other cannot
        // stall.
        std::thread out(Drain, outRead, &result.out);
        std::thread err(Drain, errRead, &result.err);
        // The wait takes milliseconds: 60 seconds gives 60000. On timeout the process is
        // terminated with exit code 1, and the wait that follows makes sure it has ended before
        // its exit code is read.
        if (WaitForSingleObject(process.hProcess, DWORD(timeoutSeconds) * 1000) != WAIT_OBJECT_0)
            TerminateProcess(process.hProcess, 1);
        WaitForSingleObject(process.hProcess, INFINITE);
        DWORD code = 0;
        if (GetExitCodeProcess(process.hProcess, &code)) result.exitCode = static_cast<int>(code);
        // The readers finish only when every write end of their pipe has closed, so they are
        // joined after the process has ended.
        out.join();
        err.join();
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }
    CloseHandle(outRead);
    CloseHandle(errRead);
    return result;
}
