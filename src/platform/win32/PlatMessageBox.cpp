// Message boxes: the native box with one OK button, without owner.
#include "PlatformProcess.h"

#include <windows.h>

#include <cstdio>

void PlatMessageBox(const std::string& title, const std::string& text) {
    if (MessageBoxA(nullptr, text.c_str(), title.c_str(), MB_OK) != 0) return;
    // No box could be shown (no desktop): the text still reaches somebody.
    std::fprintf(stderr, "%s: %s\n", title.c_str(), text.c_str());
    std::fflush(stderr);
}
