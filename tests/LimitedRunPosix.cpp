// The limited run on POSIX systems: an address-space limit set in the forked
// child, the peak read from the kernel's account of the reaped child.
#include "LimitedRun.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace hostile {

Run RunLimited(const std::vector<std::string>& argv, const std::string& outFile,
               uint64_t limitBytes, int timeoutSeconds) {
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    // The child sends both stdout and stderr to the file, then sets the limit, then starts the
    // program. If the file cannot be opened, the child keeps the parent's streams.
    if (pid == 0) {
        const int out = open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out >= 0) {
            dup2(out, 1);
            dup2(out, 2);
        }
        if (limitBytes > 0) {
            struct rlimit limit = {limitBytes, limitBytes};
            // _exit skips the parent's exit handlers and buffered output in the child. 125 marks a
            // limit that could not be set, and 127 below marks a program that could not be
            // started.
            if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(125);
        }
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        // execv searches no PATH, so argv[0] must be a path to the program.
        execv(args[0], args.data());
        _exit(127);
    }
    Run run;
    int status = 0;
    struct rusage usage {};
    // Polls every 5 ms without blocking so the deadline can be checked. After SIGKILL, the
    // blocking wait4 reaps the child and fills usage, so the peak is read on both paths.
    for (;;) {
        const pid_t done = wait4(pid, &status, WNOHANG, &usage);
        if (done == pid) break;
        if (std::chrono::steady_clock::now() - start > std::chrono::seconds(timeoutSeconds)) {
            kill(pid, SIGKILL);
            wait4(pid, &status, 0, &usage);
            run.timedOut = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.peakKiB = usage.ru_maxrss;
    // A killed child is signalled, not exited, so exitCode stays -1 and signal holds SIGKILL.
    if (WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) run.signal = WTERMSIG(status);
    return run;
}

} // namespace hostile
