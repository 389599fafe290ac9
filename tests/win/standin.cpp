// Stands in for a game program in the launcher's tests on Windows: appends
// how it was started (its command line as the system gives it, its program
// file, its parameters and its current folder) to "started.log" in its
// current folder, stays until a file "release" appears there (at most 30 s)
// and notes its end.
#include <windows.h>

#include <string>

namespace {

// Appends `text` to the log in one write, so the records of two starts never mix.
void Append(const std::string& text) {
    HANDLE log = CreateFileA("started.log", FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                             nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (log == INVALID_HANDLE_VALUE) return;
    DWORD written = 0;
    WriteFile(log, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    CloseHandle(log);
}

} // namespace

int main() {
    char cwd[MAX_PATH] = {}, program[MAX_PATH] = {};
    GetCurrentDirectoryA(sizeof cwd, cwd);
    GetModuleFileNameA(nullptr, program, sizeof program);
    const std::string pid = std::to_string(GetCurrentProcessId());
    std::string record = "start " + pid + "\n";
    record += "cmdline " + std::string(GetCommandLineA()) + "\n";
    record += "prog " + std::string(program) + "\n";
    for (int i = 1; i < __argc; i++) record += "arg " + std::string(__argv[i]) + "\n";
    record += "cwd " + std::string(cwd) + "\n";
    Append(record);
    for (int i = 0; i < 300 && GetFileAttributesA("release") == INVALID_FILE_ATTRIBUTES; i++)
        Sleep(100);
    Append("end " + pid + "\n");
    return 0;
}
