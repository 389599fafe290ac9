// How POSIX fault signals map to the Windows exception codes; platform only.
#pragma once
#include <cstdint>

// The Windows exception code for a POSIX fault signal and its si_code.
// `stackFault` marks a SIGSEGV at the edge of the faulting thread's stack;
// `privileged` marks a general-protection fault raised by a privileged
// instruction. Unknown combinations give 0.
uint32_t PlatFaultCode(int signal, int siCode, bool stackFault, bool privileged);

// True when the instruction at `pc` may only run in kernel mode (x86 raises a
// general-protection fault for it, which arrives as a plain SIGSEGV).
bool PlatPrivilegedInstruction(uintptr_t pc);
