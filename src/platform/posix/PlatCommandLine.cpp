// What POSIX hands a program: the argument vector, and standard streams that
// pass bytes as they are.
#include "PlatformProcess.h"
#include "common/PlatCommandLine.h"

std::vector<std::string> PlatCommandLineWords(int argc, char** argv) {
    std::vector<std::string> words;
    for (int i = 1; i < argc; i++) words.push_back(argv[i] ? argv[i] : "");
    return words;
}

// POSIX streams never translate line ends.
void PlatStdoutBinary() {}
