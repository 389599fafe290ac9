// Processor faults on POSIX: signal handlers on an alternate stack, the
// Windows exception code of each fault and its source line from the debug
// information (libbacktrace).
#include "PlatformFault.h"
#include "common/PlatFaultPaths.h"
#include "posix/PlatFaultCodes.h"

#include <atomic>
#include <backtrace.h>
#include <csetjmp>
#include <csignal>
#include <cstddef>
#include <cstring>
#include <pthread.h>
#include <sys/mman.h>
#include <ucontext.h>
#include <unistd.h>

#if defined(__x86_64__)
#define VREM_SP_REG "rsp"
#elif defined(__i386__)
#define VREM_SP_REG "esp"
#endif

namespace {

const int FaultSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP};
const int FaultSignalCount = sizeof FaultSignals / sizeof FaultSignals[0];

// Big enough for the debug-information lookup and a message box.
const size_t AltStackSize = 1024 * 1024;
// A SIGSEGV this close to the stack pointer is taken for a stack overflow.
const uintptr_t StackSlack = 64 * 1024;
// How many callers are searched for a line in the program's own sources.
const int MaxCallerFrames = 64;

PlatFaultCallback FaultCallback = nullptr;
backtrace_state* Backtrace = nullptr;
void* AltStack = nullptr;
bool HandlersInstalled = false;
// Lowest stack address of the thread that installed the handlers, 0 when unknown.
uintptr_t StackLow = 0;

// 0 idle, 1 looking up the line, 2 inside the callback.
volatile sig_atomic_t FaultPhase = 0;
// The thread that handles the fault; other threads that fault meanwhile wait
// for the process to end.
std::atomic<pid_t> FaultThread{0};
sigjmp_buf LookupEscape;

// What the line lookup found so far, and where the handler's own stack walk
// stands: frames up to the interrupted one are skipped.
struct FaultSite : PlatFaultSite {
    uintptr_t faultPc = 0;
    bool pastFault = false;
    int callers = 0;
};
FaultSite Site;

// Keeps `file`:`line` when it ranks above what was found; returns nonzero
// once a line in the program's own sources is known.
int Consider(const char* file, int line) {
    return PlatFaultConsider(Site, file, line) ? 1 : 0;
}

// Inline levels of the faulting instruction, innermost first.
int OnFaultLine(void*, uintptr_t, const char* file, int line, const char*) {
    return Consider(file, line);
}

// Frames of the handler's stack walk: those up to the interrupted one are
// skipped, then the callers are searched.
int OnCallerLine(void*, uintptr_t pc, const char* file, int line, const char*) {
    if (!Site.pastFault) {
        if (pc == Site.faultPc) Site.pastFault = true;
        return 0;
    }
    if (pc == Site.faultPc) return 0;
    if (++Site.callers > MaxCallerFrames) return 1;
    return Consider(file, line);
}

// Lookup errors leave the line unknown.
void OnBacktraceError(void*, const char*, int) {}

// Program counter and stack pointer of the interrupted thread.
void ContextRegisters(void* context, uintptr_t& pc, uintptr_t& sp) {
    pc = sp = 0;
    if (!context) return;
    const ucontext_t* uc = static_cast<const ucontext_t*>(context);
#if defined(__x86_64__)
    pc = static_cast<uintptr_t>(uc->uc_mcontext.gregs[REG_RIP]);
    sp = static_cast<uintptr_t>(uc->uc_mcontext.gregs[REG_RSP]);
#elif defined(__i386__)
    pc = static_cast<uintptr_t>(uc->uc_mcontext.gregs[REG_EIP]);
    sp = static_cast<uintptr_t>(uc->uc_mcontext.gregs[REG_ESP]);
#elif defined(__aarch64__)
    pc = static_cast<uintptr_t>(uc->uc_mcontext.pc);
    sp = static_cast<uintptr_t>(uc->uc_mcontext.sp);
#else
    (void)uc;
#endif
}

// True when a SIGSEGV at `addr` hit the end of the interrupted stack.
bool StackFault(uintptr_t addr, uintptr_t sp) {
    if (sp != 0 && addr + StackSlack >= sp && addr <= sp + StackSlack) return true;
    // The main thread's guard area just below its lowest possible address.
    return StackLow != 0 && addr < StackLow + 4096 && addr + StackSlack >= StackLow;
}

// Gives every fault signal its default action again.
void RestoreDefaults() {
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (int i = 0; i < FaultSignalCount; i++) sigaction(FaultSignals[i], &action, nullptr);
}

// Resolves the source line of the fault into Site.
void FindFaultSite(uintptr_t pc, uintptr_t lookupPc) {
    Site = FaultSite();
    Site.faultPc = pc;
    if (!Backtrace || pc == 0) return;
    if (backtrace_pcinfo(Backtrace, lookupPc, OnFaultLine, OnBacktraceError, nullptr) != 0) return;
    // No line of our own at the fault (a library routine, or code without
    // debug information): take the nearest caller that has one.
    backtrace_full(Backtrace, 0, OnCallerLine, OnBacktraceError, nullptr);
}

// The handler of every fault signal: reports kernel-raised faults through
// the callback and ends the process; sent signals get their default action.
void OnFaultSignal(int signal, siginfo_t* info, void* context) {
#if defined(__x86_64__) || defined(__i386__)
    // The signal keeps the alignment-check flag, and the report itself does
    // unaligned accesses.
    asm volatile("pushf\n\tandl $~0x40000, (%%" VREM_SP_REG ")\n\tpopf" ::: "memory", "cc");
#endif
    int siCode = info ? info->si_code : 0;
    if (siCode <= 0 || !FaultCallback) {
        RestoreDefaults();
        raise(signal);
        return;
    }
    pid_t self = gettid();
    pid_t owner = 0;
    if (!FaultThread.compare_exchange_strong(owner, self)) {
        if (owner != self)
            for (;;) pause();
        if (FaultPhase == 1) siglongjmp(LookupEscape, 1);
        _exit(0);
    }
    uintptr_t pc = 0, sp = 0;
    ContextRegisters(context, pc, sp);
    uintptr_t addr = reinterpret_cast<uintptr_t>(info->si_addr);
    bool stack = signal == SIGSEGV && siCode != SI_KERNEL && StackFault(addr, sp);
    bool privileged = signal == SIGSEGV && siCode == SI_KERNEL && PlatPrivilegedInstruction(pc);
    uint32_t code = PlatFaultCode(signal, siCode, stack, privileged);

    // A breakpoint leaves the counter after its one-byte instruction.
    uintptr_t lookupPc = pc;
    if (signal == SIGTRAP && code == 0x80000003u && pc > 0) lookupPc = pc - 1;
    FaultPhase = 1;
    if (sigsetjmp(LookupEscape, 1) == 0) FindFaultSite(pc, lookupPc);
    FaultPhase = 2;

    char file[PlatFaultPathSize] = "";
    if (Site.rank > 0) PlatFaultFileName(Site.file, file, sizeof file);
    FaultCallback(code, Site.rank > 0 ? Site.line : 0, file);
    _exit(0);
}

// Records the installing thread's lowest stack address for the overflow test.
void FindStackBounds() {
    pthread_attr_t attr;
    if (pthread_getattr_np(pthread_self(), &attr) != 0) return;
    void* addr = nullptr;
    size_t size = 0;
    if (pthread_attr_getstack(&attr, &addr, &size) == 0 && addr && size) {
        StackLow = reinterpret_cast<uintptr_t>(addr);
    }
    pthread_attr_destroy(&attr);
}

} // namespace

// Sets the callback, the debug-information state, the alternate stack of the
// calling thread and the handlers.
void PlatSetFaultCallback(PlatFaultCallback callback) {
    FaultCallback = callback;
    // The debug information itself is read at the first fault: reading it
    // for every loaded library costs a noticeable part of a second.
    if (!Backtrace) Backtrace = backtrace_create_state(nullptr, 0, OnBacktraceError, nullptr);
    if (StackLow == 0) FindStackBounds();
    if (!AltStack) {
        void* block = mmap(nullptr, AltStackSize + 4096, PROT_READ | PROT_WRITE,
                           MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (block != MAP_FAILED) {
            // The lowest page stays inaccessible so an overrun faults.
            mprotect(block, 4096, PROT_NONE);
            AltStack = static_cast<char*>(block) + 4096;
        }
    }
    if (AltStack) {
        stack_t stack;
        std::memset(&stack, 0, sizeof stack);
        stack.ss_sp = AltStack;
        stack.ss_size = AltStackSize;
        sigaltstack(&stack, nullptr);
    }
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_sigaction = OnFaultSignal;
    // SA_NODEFER lets a fault inside the handler reach it again instead of
    // killing the process.
    action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_NODEFER;
    sigemptyset(&action.sa_mask);
    for (int i = 0; i < FaultSignalCount; i++) sigaction(FaultSignals[i], &action, nullptr);
    HandlersInstalled = true;
}

// Drops the callback and gives the signals their default action.
void PlatClearFaultCallback() {
    if (HandlersInstalled) RestoreDefaults();
    HandlersInstalled = false;
    FaultCallback = nullptr;
}
