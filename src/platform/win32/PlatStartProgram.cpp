// The launcher's program start on Windows: CreateProcess, no handles
// inherited, no wait.
#include "PlatformLaunch.h"

#include <windows.h>

// Windows takes the path as it is written.
std::string PlatProgramPath(const std::string& path) {
    return path;
}

void PlatStartProgram(const std::string& program, const std::string& paramText,
                      const std::string& workDir) {
    // The program path in double quotes, one blank, the parameter text.
    std::string commandLine = "\"" + PlatProgramPath(program) + "\" " + paramText;
    STARTUPINFOA startup;
    ZeroMemory(&startup, sizeof startup);
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process;
    ZeroMemory(&process, sizeof process);
    if (!CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, FALSE, NORMAL_PRIORITY_CLASS,
                        nullptr, workDir.empty() ? nullptr : workDir.c_str(), &startup, &process))
        return;
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
}
