// Shared helpers of the test programs: scratch folders, files, child programs.
#pragma once
#include <cstdint>
#include <string>
#include <sys/types.h>
#include <vector>

// A new empty folder under the system's temporary folder, removed with its
// contents when the object goes.
struct TempDir {
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    std::string path; // absolute, without a trailing "/"
};

// Sets an environment variable of this process, the same on every system.
void SetEnv(const std::string& name, const std::string& value);

// The largest resident set (working set) this process has had, in KiB.
int64_t PeakResidentKiB();

// Writes `bytes` to `path`, creating the folders on the way.
void WriteFile(const std::string& path, const std::string& bytes);
std::string ReadFileBytes(const std::string& path);

// Child processes. Each starts in a process group of its own, which is
// reported to a guardian process: when the test program ends, however it ends
// (a failed assertion, a crash, ctest's timeout), the guardian kills every
// group still registered, so no child, nor anything it started, outlives the
// test and keeps ctest waiting on its output.
struct ChildOptions {
    std::string cwd;              // "" keeps the test's
    std::vector<std::string> env; // "NAME=value" sets, "NAME" unsets
    int out = -1;                 // descriptor for standard output; -1: /dev/null
    int err = -1;                 // the same for standard error
    bool searchPath = false;      // look argv[0] up in PATH
};
// Starts `argv`; its pid, or -1 when it cannot be forked.
pid_t StartChild(const std::vector<std::string>& argv, const ChildOptions& options = {});
// Waits up to `seconds` for the child's exit: its exit code, 128 + the signal
// that ended it, or -1 when it did not end in time. Its whole group is killed
// and the child reaped either way.
int WaitChild(pid_t pid, double seconds);
// Kills the child's group at once and reaps it.
void EndChild(pid_t pid);

struct RunResult {
    int exitCode = -1; // -1 when the child did not exit normally
    int signal = 0;    // the signal that ended it, if any
    std::string out;
    std::string err;
};

// Runs `argv` in `cwd` with extra environment entries (as ChildOptions.env),
// waits at most `timeoutSeconds`, and returns what it printed. Whatever the
// program left running in its group is killed when it ends.
RunResult RunProgram(const std::vector<std::string>& argv, const std::string& cwd,
                     const std::vector<std::string>& env = {}, int timeoutSeconds = 60);

// Path of a program built beside the game programs.
std::string BuiltProgram(const std::string& name);
