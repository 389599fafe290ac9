// Where the program's parameters come from on each system; platform only.
#pragma once
#include <string>
#include <vector>

// The parameters of a program started with `argc` and `argv`, without its own
// path. Where the system hands a program its command line as one text, the
// process's own arguments are split from that text by PlatSplitParams.
std::vector<std::string> PlatCommandLineWords(int argc, char** argv);
