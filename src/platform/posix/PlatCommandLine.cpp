// Parameters on POSIX: the argument vector as the system hands it over.
#include "common/PlatCommandLine.h"

std::vector<std::string> PlatCommandLineWords(int argc, char** argv) {
    std::vector<std::string> words;
    for (int i = 1; i < argc; i++) words.push_back(argv[i] ? argv[i] : "");
    return words;
}
