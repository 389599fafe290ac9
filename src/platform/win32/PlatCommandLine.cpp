// Parameters on Windows: the command line is one text. The runtime's own
// split follows other quoting rules, so the process's arguments are split
// here from that text: words at blanks, a word in double quotes keeping its
// blanks. Other argument vectors (a tool's own) are taken as they are.
#include "PlatformProcess.h"
#include "common/PlatCommandLine.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <io.h>
#include <windows.h>

// The command line after the program's own path, quoted or not.
static std::string ParameterText() {
    const char* line = GetCommandLineA();
    if (!line) return "";
    const char* p = line;
    if (*p == '"') {
        ++p;
        while (*p && *p != '"') ++p;
        if (*p == '"') ++p;
    } else {
        while (*p && *p != ' ' && *p != '\t') ++p;
    }
    return p;
}

std::vector<std::string> PlatCommandLineWords(int argc, char** argv) {
    if (argv == __argv) return PlatSplitParams(ParameterText());
    std::vector<std::string> words;
    for (int i = 1; i < argc; i++) words.push_back(argv[i] ? argv[i] : "");
    return words;
}

// The runtime's text mode would write "\r\n" for every "\n".
void PlatStdoutBinary() {
    std::fflush(stdout);
    _setmode(_fileno(stdout), _O_BINARY);
}
