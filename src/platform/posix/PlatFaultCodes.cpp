// The Windows exception codes of POSIX fault signals.
#include "posix/PlatFaultCodes.h"

#include <csignal>
#include <cstdint>

// Decodes the prefixes and opcode at `pc`; no state.
bool PlatPrivilegedInstruction(uintptr_t pc) {
#if defined(__x86_64__) || defined(__i386__)
    if (pc == 0) return false;
    const unsigned char* op = reinterpret_cast<const unsigned char*>(pc);
    int i = 0;
    // Legacy and REX prefixes.
    while (i < 4 &&
           (op[i] == 0x66 || op[i] == 0x67 || op[i] == 0xF2 || op[i] == 0xF3 || op[i] == 0x2E ||
            op[i] == 0x3E || op[i] == 0x26 || op[i] == 0x36 || op[i] == 0x64 || op[i] == 0x65))
        i++;
#if defined(__x86_64__)
    if ((op[i] & 0xF0) == 0x40) i++;
#endif
    unsigned char b = op[i];
    // hlt, cli, sti, in, out, ins, outs.
    if (b == 0xF4 || b == 0xFA || b == 0xFB || (b >= 0xE4 && b <= 0xE7) ||
        (b >= 0xEC && b <= 0xEF) || b == 0x6C || b == 0x6D || b == 0x6E || b == 0x6F)
        return true;
    if (b != 0x0F) return false;
    unsigned char c = op[i + 1];
    // clts, invd, wbinvd, wrmsr, rdmsr, mov to/from control and debug
    // registers, and the descriptor-table group (lgdt, lidt, lmsw, invlpg).
    if (c == 0x06 || c == 0x08 || c == 0x09 || c == 0x30 || c == 0x32 || (c >= 0x20 && c <= 0x23))
        return true;
    if (c == 0x01) {
        unsigned char reg = static_cast<unsigned char>((op[i + 2] >> 3) & 7);
        return reg == 2 || reg == 3 || reg == 6 || reg == 7;
    }
    if (c == 0x00) {
        unsigned char reg = static_cast<unsigned char>((op[i + 2] >> 3) & 7);
        return reg == 2 || reg == 3; // lldt, ltr
    }
#else
    (void)pc;
#endif
    return false;
}

// Returns the Windows code of a fault signal, 0 when none fits; no state.
uint32_t PlatFaultCode(int signal, int siCode, bool stackFault, bool privileged) {
    switch (signal) {
    case SIGSEGV:
        if (stackFault) return 0xC00000FDu;
        if (privileged) return 0xC0000096u;
        return 0xC0000005u;
    case SIGBUS:
        if (siCode == BUS_ADRALN) return 0x80000002u;
        return 0xC0000006u;
    case SIGFPE:
        switch (siCode) {
        case FPE_INTDIV:
            return 0xC0000094u;
        case FPE_INTOVF:
            return 0xC0000095u;
        case FPE_FLTDIV:
            return 0xC000008Eu;
        case FPE_FLTOVF:
            return 0xC0000091u;
        case FPE_FLTUND:
            return 0xC0000093u;
        case FPE_FLTRES:
            return 0xC000008Fu;
        case FPE_FLTINV:
            return 0xC0000090u;
        case FPE_FLTSUB:
            return 0xC000008Cu;
        default:
            return 0;
        }
    case SIGILL:
        if (siCode == ILL_PRVOPC || siCode == ILL_PRVREG) return 0xC0000096u;
        return 0xC000001Du;
    case SIGTRAP:
        if (siCode == TRAP_TRACE || siCode == TRAP_HWBKPT) return 0x80000004u;
        return 0x80000003u;
    default:
        return 0;
    }
}
