// The fault report: descriptions, report text, fault codes of the signals,
// file names, and real faulting programs.
#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <map>
#include <string>

#include "OnErrorHandler.h"
#include "TestSupport.h"
#include "platform/PlatformFault.h"
#include "platform/posix/PlatFaultCodes.h"

namespace {

// The texts that are easy to get wrong (the blank after "Division by zero",
// "to great", the longest one), and codes outside the table.
TEST(FaultDescription, TextsAsTheReportShowsThemAndUnknownCodes) {
    // Each case pairs a raw fault code with the exact text FaultDescription must return. The named
    // codes are mixed with codes just next to them, with zero and with all bits set, so a range
    // lookup that is off by one would return a name where "Unknown error code" is expected.
    struct Case {
        uint32_t code;
        const char* text;
    } cases[] = {
        {0xC0000005u, "Invalid memory access"},
        {0xC0000094u, "Division by zero "},
        {0xC000008Eu, "Division by zero (floating-point)"},
        {0xC0000091u, "Floating-point overflow (exponent to great)"},
        {0xC0000093u, "Floating-point underflow (exponent too small)"},
        {0xC0000025u, "Exception handler tried to continue after non-continuable exception"},
        {0xC00000FDu, "Stack overflow"},
        {0u, "Unknown error code"},
        {0xC0000004u, "Unknown error code"},
        {0xC00000FEu, "Unknown error code"},
        {0x80000001u, "Unknown error code"},
        {0xFFFFFFFFu, "Unknown error code"},
    };
    // EXPECT_STREQ compares character by character, so a missing trailing blank or a one-letter
    // change fails. The code is streamed in hex so the failure names its row as the table writes
    // it.
    for (const Case& c : cases)
        EXPECT_STREQ(FaultDescription(c.code), c.text) << std::hex << c.code;
}

// Every code the fault handler can report has a description of its own.
TEST(FaultDescription, EveryReportedCodeIsNamedAndNoTwoShareAName) {
    // Maps each description seen to the first code that produced it. A later code with the same
    // description but a different number then fails the EXPECT_EQ below, which is how the test
    // proves that no two codes share a name.
    std::map<std::string, uint32_t> names;
    // Sweeps each signal the handler covers over si_code values from -8 to 256 with both values of
    // each flag. A code reached only through an unusual combination is therefore still checked.
    for (int signal : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP})
        for (int siCode = -8; siCode <= 0x100; siCode++)
            for (bool stack : {false, true})
                for (bool privileged : {false, true}) {
                    const uint32_t code = PlatFaultCode(signal, siCode, stack, privileged);
                    // Zero means the combination is not reported as a fault, as the SIGFPE with
                    // SI_KERNEL and the SIGINT rows of the mapping test show.
                    if (code == 0) continue;
                    const std::string name = FaultDescription(code);
                    EXPECT_NE(name, "Unknown error code") << std::hex << code;
                    // emplace leaves an existing entry untouched, so for a repeated name `at`
                    // points at the code stored first. The same code reached from different inputs
                    // passes, and a different code fails.
                    auto [at, fresh] = names.emplace(name, code);
                    EXPECT_EQ(at->second, code) << name;
                }
    // All but the denormal operand, the x87 stack fault and the two codes of
    // exception handlers, which no signal carries.
    EXPECT_EQ(names.size(), 16u);
}

// The text is the parts joined as they are: "Line: ", the number, "| Code: ", the description, "|
// File: " and the name. The only blank before a bar is therefore one the description carries
// itself, as in "Division by zero | File". An empty name leaves the text ending in "File: ".
TEST(FaultReportText, JoinsLineDescriptionAndFileWithoutBlanks) {
    EXPECT_EQ(FaultReportText(42, "Division by zero ", "\\gameplay\\Player.cpp"),
              "Line: 42| Code: Division by zero | File: \\gameplay\\Player.cpp");
    EXPECT_EQ(FaultReportText(0, "Unknown error code", ""),
              "Line: 0| Code: Unknown error code| File: ");
    EXPECT_EQ(FaultReportText(123456, "Stack overflow", "\\Main.cpp"),
              "Line: 123456| Code: Stack overflow| File: \\Main.cpp");
}

// Each row gives a signal, its si_code, the stack and privileged flags, and the expected code.
// With the stack flag set, both SIGSEGV causes give the code described as "Stack overflow". Among
// these rows, the privileged flag changes the result only for SIGSEGV with SI_KERNEL. Zero marks a
// combination that is not reported.
TEST(PlatFaultCode, SignalsAndTheirCausesMapToWindowsCodes) {
    struct Case {
        int signal, siCode;
        bool stack, privileged;
        uint32_t code;
    } cases[] = {
        {SIGSEGV, SEGV_MAPERR, false, false, 0xC0000005u},
        {SIGSEGV, SEGV_ACCERR, false, false, 0xC0000005u},
        {SIGSEGV, SEGV_MAPERR, true, false, 0xC00000FDu},
        {SIGSEGV, SEGV_ACCERR, true, false, 0xC00000FDu},
        {SIGSEGV, SI_KERNEL, false, true, 0xC0000096u},
        {SIGSEGV, SI_KERNEL, false, false, 0xC0000005u},
        {SIGBUS, BUS_ADRALN, false, false, 0x80000002u},
        {SIGBUS, BUS_ADRERR, false, false, 0xC0000006u},
        {SIGBUS, BUS_OBJERR, false, false, 0xC0000006u},
        {SIGFPE, FPE_INTDIV, false, false, 0xC0000094u},
        {SIGFPE, FPE_INTOVF, false, false, 0xC0000095u},
        {SIGFPE, FPE_FLTDIV, false, false, 0xC000008Eu},
        {SIGFPE, FPE_FLTOVF, false, false, 0xC0000091u},
        {SIGFPE, FPE_FLTUND, false, false, 0xC0000093u},
        {SIGFPE, FPE_FLTRES, false, false, 0xC000008Fu},
        {SIGFPE, FPE_FLTINV, false, false, 0xC0000090u},
        {SIGFPE, FPE_FLTSUB, false, false, 0xC000008Cu},
        {SIGFPE, SI_KERNEL, false, false, 0u},
        {SIGILL, ILL_ILLOPC, false, false, 0xC000001Du},
        {SIGILL, ILL_ILLOPN, false, false, 0xC000001Du},
        {SIGILL, ILL_BADSTK, false, false, 0xC000001Du},
        {SIGILL, ILL_PRVOPC, false, false, 0xC0000096u},
        {SIGILL, ILL_PRVREG, false, false, 0xC0000096u},
        {SIGTRAP, TRAP_BRKPT, false, false, 0x80000003u},
        {SIGTRAP, SI_KERNEL, false, false, 0x80000003u},
        {SIGTRAP, TRAP_TRACE, false, false, 0x80000004u},
        {SIGTRAP, TRAP_HWBKPT, false, false, 0x80000004u},
        {SIGINT, SI_KERNEL, false, false, 0u},
    };
    // The signal and si_code are printed because the expected code alone does not show which row
    // failed.
    for (const Case& c : cases)
        EXPECT_EQ(PlatFaultCode(c.signal, c.siCode, c.stack, c.privileged), c.code)
            << "signal " << c.signal << " si_code " << c.siCode;
}

// Each path is reduced lexically, dropping ".", ".." and doubled slashes. It is then named
// relative to the source root if it lies inside it, else relative to the repository, else kept
// absolute. Each result starts with a backslash and uses backslashes throughout.
TEST(PlatFaultFileName, RelativeToSourceRootWithBackslashes) {
    const std::string root = VREM_SOURCE_ROOT;
    // The repository is the root's parent, cut at the last '/': for a root of "/w/repo/game" it is
    // "/w/repo". A sibling such as "/w/repo/game2/Other.cpp" is only a name match, so it comes out
    // as "\game2\Other.cpp".
    const std::string repo = root.substr(0, root.rfind('/'));
    struct Case {
        std::string path;
        std::string name;
    } cases[] = {
        {root + "/Main.cpp", "\\Main.cpp"},
        {root + "/include/OnErrorHandler.cpp", "\\include\\OnErrorHandler.cpp"},
        {root + "/gameplay/../include//IndexedFile.h", "\\include\\IndexedFile.h"},
        {root + "/./gameplay/Player.cpp", "\\gameplay\\Player.cpp"},
        // Outside the source root: relative to the repository.
        {repo + "/tests/faults/fault_cases.cpp", "\\tests\\faults\\fault_cases.cpp"},
        {root + "/../tests/x.cpp", "\\tests\\x.cpp"},
        {root + "2/Other.cpp", "\\" + root.substr(root.rfind('/') + 1) + "2\\Other.cpp"},
        // Outside the repository: the absolute path.
        {"/usr/include/c++/12/bits/stl_vector.h", "\\usr\\include\\c++\\12\\bits\\stl_vector.h"},
        {"", ""},
    };
    for (const Case& c : cases) {
        // 512 bytes hold every case in this loop, so nothing here is truncated.
        char out[512];
        PlatFaultFileName(c.path.c_str(), out, sizeof out);
        EXPECT_EQ(std::string(out), c.name) << c.path;
    }
    // A short buffer truncates and still ends the text.
    char small[6];
    // Six bytes hold five characters and the terminator, so "\include\OnErrorHandler.cpp" becomes
    // "\incl".
    PlatFaultFileName((root + "/include/OnErrorHandler.cpp").c_str(), small, sizeof small);
    EXPECT_EQ(std::string(small), "\\incl");
    // A null path must overwrite the buffer with an empty string, not leave the earlier "\incl" in
    // it.
    PlatFaultFileName(nullptr, small, sizeof small);
    EXPECT_EQ(std::string(small), "");
}

// FaultSource locates the faulting program's file under the test source folder. FaultFile is the
// name the handler must print for that file, which lies outside the source root and so is named
// from the repository.
const char* const FaultSource = "/faults/fault_cases.cpp";
const char* const FaultFile = "\\tests\\faults\\fault_cases.cpp";

// Line number (1-based) of the first source line holding `marker`.
int MarkerLine(const std::string& marker) {
    // Expected lines are read from the "// fault: <marker>" comments in the faulting source rather
    // than written as numbers, so edits to that file move the expectations with it.
    std::ifstream f(std::string(VREM_TEST_SOURCE_DIR) + FaultSource);
    std::string line;
    for (int n = 1; std::getline(f, line); n++)
        if (line.find("// fault: " + marker) != std::string::npos) return n;
    // A missing marker records a failure but returns -1 so the caller goes on. A report built from
    // -1 can then never match.
    ADD_FAILURE() << "no marker " << marker;
    return -1;
}

// Starts the fault_cases binary with `mode` as its one argument inside a fresh temporary folder.
// DISPLAY and WAYLAND_DISPLAY are given empty and SDL_VIDEODRIVER is set to dummy.
RunResult RunFaultCase(const std::string& mode) {
    TempDir dir;
    return RunProgram({std::string(VREM_FAULT_BIN_DIR) + "/fault_cases", mode}, dir.path,
                      {"DISPLAY=", "WAYLAND_DISPLAY=", "SDL_VIDEODRIVER=dummy"});
}

// How often `part` occurs in `text`.
int Count(const std::string& text, const std::string& part) {
    int n = 0;
    // Each search restarts one character past the previous hit, so overlapping hits count: "aaa"
    // holds "aa" twice.
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) n++;
    return n;
}

// Each mode must exit with 0 after exactly one report, whose line is its marker's line in the
// faulting source, and must never print "survived".
TEST(FaultReport, RealFaultsNameTheirLineFaultAndFile) {
    struct Case {
        const char* mode;
        const char* description;
        const char* marker = nullptr; // the mode's own when null
    } cases[] = {
        {"null-write", "Invalid memory access"},
        {"thread", "Invalid memory access", "null-write"},
        {"divide", "Division by zero "},
        {"illegal", "Illegal instruction"},
        {"library", "Invalid memory access"},
        {"page-error", "Memory page error"},
#if defined(__x86_64__) || defined(__i386__)
        {"breakpoint", "Debugger breakpoint reached"},
        {"privileged", "Privileged instruction"},
#endif
#if defined(__x86_64__)
        {"misaligned", "Misaligned data access"},
#endif
    };
    for (const Case& c : cases) {
        RunResult r = RunFaultCase(c.mode);
        // The "thread" mode faults at the same statement as "null-write", so it borrows that
        // marker.
        std::string marker = c.marker ? c.marker : c.mode;
        // The expectation is built with FaultReportText itself, so this test checks the line,
        // description and file the handler found, not the layout.
        std::string report = FaultReportText(MarkerLine(marker), c.description, FaultFile);
        EXPECT_EQ(r.exitCode, 0) << c.mode << " signal " << r.signal << "\n" << r.err;
        // Requiring ": " before the report and a newline after it pins the report to the end of a
        // line. Together with the single "Line: " below, this rules out a second or partial
        // report.
        EXPECT_EQ(Count(r.err, ": " + report + "\n"), 1) << c.mode << "\n" << r.err;
        EXPECT_EQ(Count(r.err, "Line: "), 1) << c.mode << "\n" << r.err;
        EXPECT_EQ(r.out.find("survived"), std::string::npos) << c.mode;
    }
}

// How deep the recursion goes before overflowing is not fixed, so only a line strictly between the
// overflow-begin and overflow-end markers is required.
TEST(FaultReport, StackOverflowNamesALineOfTheRecursion) {
    RunResult r = RunFaultCase("overflow");
    EXPECT_EQ(r.exitCode, 0) << "signal " << r.signal << "\n" << r.err;
    std::string prefix = ": Line: ";
    size_t at = r.err.find(prefix);
    ASSERT_NE(at, std::string::npos) << r.err;
    // atoi reads the digits after ": Line: " and stops at the '|' that follows them.
    int line = std::atoi(r.err.c_str() + at + prefix.size());
    EXPECT_GT(line, MarkerLine("overflow-begin"));
    EXPECT_LT(line, MarkerLine("overflow-end"));
    // The line read back is fed into FaultReportText, so the full report with the "Stack overflow"
    // description must appear exactly once.
    EXPECT_EQ(Count(r.err, ": " + FaultReportText(line, "Stack overflow", FaultFile) + "\n"), 1)
        << r.err;
}

// A fault inside the callback must still end the child with 0. The callback must be entered once
// only, and "survived" must never print.
TEST(FaultReport, FaultInsideTheCallbackEndsQuietlyWithZero) {
    RunResult r = RunFaultCase("reentry");
    EXPECT_EQ(r.exitCode, 0) << "signal " << r.signal;
    EXPECT_EQ(Count(r.err, "callback entered"), 1) << r.err;
    EXPECT_EQ(r.out.find("survived"), std::string::npos);
}

TEST(FaultReport, ProgramsWithoutFaultsAreUnaffected) {
    // Without a fault, the program's own exit code 3 and its output come through unchanged, and no
    // report is printed.
    RunResult r = RunFaultCase("none");
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_EQ(r.out, "no fault\n");
    EXPECT_EQ(r.err.find("Line: "), std::string::npos) << r.err;
}

TEST(FaultReport, RemovedHandlerAndSentSignalsKeepTheDefaultAction) {
    // With the handler removed, or with the signal sent rather than raised by a fault, the child
    // dies by SIGSEGV, seen here as exit code -1 with the signal recorded, and prints no report.
    for (const char* mode : {"removed", "sent"}) {
        RunResult r = RunFaultCase(mode);
        EXPECT_EQ(r.exitCode, -1) << mode;
        EXPECT_EQ(r.signal, SIGSEGV) << mode << "\n" << r.err;
        EXPECT_EQ(r.err.find("Line: "), std::string::npos) << mode << "\n" << r.err;
    }
}

} // namespace
