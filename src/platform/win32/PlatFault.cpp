// Processor faults on Windows: the unhandled-exception filter gets the
// exception code from the system itself; the source line comes from the
// program's debug information through libbacktrace, for the faulting
// instruction or, failing that, the nearest caller in the program's own
// sources, found by walking the stack with the unwind tables.
#include "PlatformFault.h"
#include "common/PlatFaultPaths.h"

#include <backtrace.h>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <windows.h>

namespace {

// How many callers are searched for a line in the program's own sources.
constexpr int MaxCallerFrames = 64;
// Stack kept back on every thread of the game for the report after an overflow.
constexpr ULONG ReportStack = 256 * 1024;

PlatFaultCallback FaultCallback = nullptr;
LPTOP_LEVEL_EXCEPTION_FILTER PreviousFilter = nullptr;
bool FilterInstalled = false;
backtrace_state* Backtrace = nullptr;
char ProgramFile[MAX_PATH] = {};
// Where the image expected to load, for the debug information's addresses.
uintptr_t PreferredBase = 0;
// 0 idle, 1 looking up the line, 2 reporting.
volatile LONG FaultPhase = 0;

PlatFaultSite Site;

// One frame's file and line: kept when it ranks above what was found.
int OnLine(void*, uintptr_t, const char* file, int line, const char*) {
    return PlatFaultConsider(Site, file, line) ? 1 : 0;
}

// Lookup errors leave the line unknown.
void OnError(void*, const char*, int) {}

// The image base written in the program file's header; 0 when unreadable.
uintptr_t FileImageBase(const char* path) {
    HANDLE h = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return 0;
    unsigned char head[4096];
    DWORD got = 0;
    const bool read = ReadFile(h, head, sizeof head, &got, nullptr) != 0;
    CloseHandle(h);
    if (!read || got < sizeof(IMAGE_DOS_HEADER)) return 0;
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(head);
    if (dos->e_magic != IMAGE_DOS_SIGNATURE || dos->e_lfanew < 0 ||
        size_t(dos->e_lfanew) + sizeof(IMAGE_NT_HEADERS64) > got)
        return 0;
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS64*>(head + dos->e_lfanew);
    if (nt->Signature != IMAGE_NT_SIGNATURE ||
        nt->OptionalHeader.Magic != IMAGE_NT_OPTIONAL_HDR64_MAGIC)
        return 0;
    return static_cast<uintptr_t>(nt->OptionalHeader.ImageBase);
}

// Looks `pc` (an address in the running image) up in the debug information,
// which knows the image at its preferred base.
void LookUp(uintptr_t pc) {
    const auto loaded = reinterpret_cast<uintptr_t>(GetModuleHandleA(nullptr));
    if (!Backtrace || pc < loaded) return;
    backtrace_pcinfo(Backtrace, pc - loaded + PreferredBase, OnLine, OnError, nullptr);
}

// Resolves the source line of the fault into Site: the faulting instruction,
// then the callers.
void FindFaultSite(const EXCEPTION_POINTERS* info) {
    Site = PlatFaultSite();
    LookUp(reinterpret_cast<uintptr_t>(info->ExceptionRecord->ExceptionAddress));
    CONTEXT c = *info->ContextRecord;
    for (int i = 0; i < MaxCallerFrames && Site.rank < 3; i++) {
        DWORD64 imageBase = 0;
        PRUNTIME_FUNCTION function = RtlLookupFunctionEntry(c.Rip, &imageBase, nullptr);
        if (function) {
            PVOID handlerData = nullptr;
            DWORD64 establisher = 0;
            RtlVirtualUnwind(UNW_FLAG_NHANDLER, imageBase, c.Rip, function, &c, &handlerData,
                             &establisher, nullptr);
        } else {
            // A leaf function: the return address is on top of the stack.
            if (c.Rsp == 0) break;
            c.Rip = *reinterpret_cast<const DWORD64*>(c.Rsp);
            c.Rsp += 8;
        }
        if (c.Rip == 0) break;
        // Back into the call instruction, whose line is the caller's.
        LookUp(static_cast<uintptr_t>(c.Rip) - 1);
    }
}

struct Report {
    uint32_t code;
    int line;
    const char* file;
};

// Runs the callback on a thread of its own (it never returns).
DWORD WINAPI ReportThread(LPVOID param) {
    const Report* r = static_cast<const Report*>(param);
    FaultCallback(r->code, r->line, r->file);
    return 0;
}

// The filter: every fault that nobody handles ends here. A fault while the
// line is looked up is reported without it; one during the report ends the
// process quietly.
LONG WINAPI OnUnhandledException(EXCEPTION_POINTERS* info) {
    if (!FaultCallback || !info || !info->ExceptionRecord) return EXCEPTION_CONTINUE_SEARCH;
    static Report report;
    static char file[PlatFaultPathSize];
    const LONG phase = InterlockedCompareExchange(&FaultPhase, 1, 0);
    if (phase == 2) TerminateProcess(GetCurrentProcess(), 0);
    if (phase == 0) {
        report.code = info->ExceptionRecord->ExceptionCode;
        FindFaultSite(info);
    } else {
        Site = PlatFaultSite(); // the lookup itself faulted
    }
    InterlockedExchange(&FaultPhase, 2);
    file[0] = '\0';
    if (Site.rank > 0) PlatFaultFileName(Site.file, file, sizeof file);
    report.line = Site.rank > 0 ? Site.line : 0;
    report.file = file;
    // After a stack overflow the thread has only its guarantee left; the box
    // needs more, so it runs on a fresh thread while this one waits.
    if (report.code == EXCEPTION_STACK_OVERFLOW) {
        HANDLE t = CreateThread(nullptr, 1 << 20, ReportThread, &report, 0, nullptr);
        if (t) WaitForSingleObject(t, INFINITE);
        TerminateProcess(GetCurrentProcess(), 0);
    }
    FaultCallback(report.code, report.line, report.file);
    TerminateProcess(GetCurrentProcess(), 0);
    return EXCEPTION_EXECUTE_HANDLER;
}

} // namespace

// Sets the callback, the debug-information state and the filter; keeps a
// stack reserve for the report.
void PlatSetFaultCallback(PlatFaultCallback callback) {
    FaultCallback = callback;
    if (!Backtrace && GetModuleFileNameA(nullptr, ProgramFile, sizeof ProgramFile) > 0) {
        PreferredBase = FileImageBase(ProgramFile);
        // The information itself is read at the first fault.
        Backtrace = backtrace_create_state(ProgramFile, 0, OnError, nullptr);
    }
    ULONG reserve = ReportStack;
    SetThreadStackGuarantee(&reserve);
    // The report is the only message about a fault: no system box besides it.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
    if (!FilterInstalled) PreviousFilter = SetUnhandledExceptionFilter(OnUnhandledException);
    FilterInstalled = true;
}

// Gives faults back to the system's handling.
void PlatClearFaultCallback() {
    if (FilterInstalled) SetUnhandledExceptionFilter(PreviousFilter);
    FilterInstalled = false;
    FaultCallback = nullptr;
}
