// Path text that is the same on every system.
#include "PlatformFiles.h"

std::string PlatExtension(const std::string& name) {
    size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0) return "";
    if (dot + 1 < name.size() && name[dot + 1] == ' ') return "";
    return name.substr(dot + 1);
}
