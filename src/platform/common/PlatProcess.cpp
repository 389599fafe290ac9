// Parameters and exit: the same on every system.
#include "PlatformProcess.h"
#include "common/PlatCommandLine.h"

#include <cstdio>
#include <cstdlib>

// PlatSetParams fills this, and PlatParamCount and PlatParam only read it, so before that call
// there are none.
static std::vector<std::string> Params;

void PlatSetParams(int argc, char** argv) {
    Params = PlatCommandLineWords(argc, argv);
}

int PlatParamCount() {
    return static_cast<int>(Params.size());
}

std::string PlatParam(int i) {
    if (i < 0 || i >= PlatParamCount()) return "";
    return Params[static_cast<size_t>(i)];
}

// Runs of spaces separate words, tabs do not; a word opening with a quote keeps its spaces and
// loses the quotes, and an unclosed one runs to the end: a  "b c" d gives a, b c, d, while ""
// gives an empty word.
std::vector<std::string> PlatSplitParams(const std::string& text) {
    std::vector<std::string> words;
    size_t i = 0, n = text.size();
    while (i < n) {
        while (i < n && text[i] == ' ') i++;
        if (i >= n) break;
        std::string word;
        if (text[i] == '"') {
            size_t close = text.find('"', i + 1);
            if (close == std::string::npos) close = n;
            word = text.substr(i + 1, close - i - 1);
            i = close < n ? close + 1 : n;
        } else {
            size_t end = text.find(' ', i);
            if (end == std::string::npos) end = n;
            word = text.substr(i, end - i);
            i = end;
        }
        words.push_back(word);
    }
    return words;
}

void PlatExit(int code) {
    std::fflush(stdout);
    std::fflush(stderr);
    // _Exit runs no atexit handlers or destructors and need not flush streams, hence the flushes
    // first.
    std::_Exit(code);
}
