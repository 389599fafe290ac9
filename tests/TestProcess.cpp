// Child processes of the tests on POSIX: process groups watched by a guardian.
#include "TestSupport.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

// Write end of the pipe to the guardian; -1 until the first child starts.
int GuardianPipe = -1;

// The guardian: reads group ids (negative: forget that group) until the test
// program's end closes the pipe, then kills every group it still knows.
[[noreturn]] void RunGuardian(int readEnd) {
    int null = open("/dev/null", O_RDWR);
    for (int fd = 0; fd <= 2; fd++) dup2(null, fd);
    for (int fd = 3; fd < 1024; fd++)
        if (fd != readEnd) close(fd);
    // Out of the test's group, so a signal meant for the test leaves it be.
    setpgid(0, 0);
    std::vector<pid_t> groups;
    int32_t id = 0;
    while (read(readEnd, &id, sizeof id) == static_cast<ssize_t>(sizeof id)) {
        if (id > 0) groups.push_back(id);
        if (id < 0) std::erase(groups, -id);
    }
    for (pid_t group : groups) kill(-group, SIGKILL);
    _exit(0);
}

// Tells the guardian about a group (positive) or that it is gone (negative).
void TellGuardian(pid_t group) {
    if (GuardianPipe < 0) {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0) return;
        pid_t guardian = fork();
        if (guardian == 0) RunGuardian(fds[0]);
        close(fds[0]);
        if (guardian < 0) {
            close(fds[1]);
            return;
        }
        GuardianPipe = fds[1];
    }
    const int32_t id = group;
    [[maybe_unused]] ssize_t n = write(GuardianPipe, &id, sizeof id);
}

// In the child before exec: the environment entries of `env`.
void ApplyEnv(const std::vector<std::string>& env) {
    for (const std::string& e : env) {
        size_t eq = e.find('=');
        if (eq == std::string::npos)
            unsetenv(e.c_str());
        else
            setenv(e.substr(0, eq).c_str(), e.substr(eq + 1).c_str(), 1);
    }
}

} // namespace

pid_t StartChild(const std::vector<std::string>& argv, const ChildOptions& options) {
    if (argv.empty()) return -1;
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    const pid_t parent = getpid();
    pid_t pid = fork();
    if (pid == 0) {
        setpgid(0, 0);
        // Dies with the test even before the guardian knows it.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent) _exit(126);
        int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(options.out >= 0 ? options.out : null, 1);
        dup2(options.err >= 0 ? options.err : null, 2);
        if (!options.cwd.empty() && chdir(options.cwd.c_str()) != 0) _exit(126);
        ApplyEnv(options.env);
        if (options.searchPath)
            execvp(args[0], args.data());
        else
            execv(args[0], args.data());
        _exit(127);
    }
    if (pid < 0) return -1;
    setpgid(pid, pid); // either side may come first
    TellGuardian(pid);
    return pid;
}

void EndChild(pid_t pid) {
    if (pid <= 0) return;
    kill(-pid, SIGKILL);
    kill(pid, SIGKILL);
    while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    TellGuardian(-pid);
}

// Waits up to `seconds` for the child; true with its wait status when it
// ended. Its group is killed and the child reaped either way.
static bool WaitStatus(pid_t pid, double seconds, int* status) {
    if (pid <= 0) return false;
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
        pid_t got = waitpid(pid, status, WNOHANG);
        if (got == pid) break;
        if ((got < 0 && errno != EINTR) || std::chrono::steady_clock::now() >= end) {
            EndChild(pid);
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // The child is reaped; what it left running in its group goes too.
    kill(-pid, SIGKILL);
    TellGuardian(-pid);
    return true;
}

int WaitChild(pid_t pid, double seconds) {
    int status = 0;
    if (!WaitStatus(pid, seconds, &status)) return -1;
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : -1;
}

RunResult RunProgram(const std::vector<std::string>& argv, const std::string& cwd,
                     const std::vector<std::string>& env, int timeoutSeconds) {
    int outPipe[2], errPipe[2];
    if (pipe2(outPipe, O_CLOEXEC) != 0 || pipe2(errPipe, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    ChildOptions options;
    options.cwd = cwd;
    options.env = env;
    options.out = outPipe[1];
    options.err = errPipe[1];
    pid_t pid = StartChild(argv, options);
    close(outPipe[1]);
    close(errPipe[1]);
    RunResult result;
    struct pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    int open = pid > 0 ? 2 : 0;
    while (open > 0 && std::chrono::steady_clock::now() < deadline) {
        if (poll(fds, 2, 200) <= 0) continue;
        for (int i = 0; i < 2; i++) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
            char buf[4096];
            ssize_t n = read(fds[i].fd, buf, sizeof buf);
            if (n > 0) {
                (i == 0 ? result.out : result.err).append(buf, static_cast<size_t>(n));
            } else {
                close(fds[i].fd);
                fds[i].fd = -1;
                open--;
            }
        }
    }
    for (auto& p : fds)
        if (p.fd >= 0) close(p.fd);
    // Pipes still open at the deadline: the program, or something it left
    // behind, hangs; the whole group goes.
    int status = 0;
    if (WaitStatus(pid, open > 0 ? 0 : timeoutSeconds, &status)) {
        if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
        if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
    }
    return result;
}
