// Message boxes: the native box with one OK button, without owner.
#include "PlatformHeadless.h"
#include "PlatformProcess.h"

#include <windows.h>

#include <cstdio>

void PlatMessageBox(const std::string& title, const std::string& text) {
    if (!PlatHeadless() && MessageBoxA(nullptr, text.c_str(), title.c_str(), MB_OK) != 0) return;
    // A headless run, or no box could be shown: the text still reaches somebody.
    std::fprintf(stderr, "%s: %s\n", title.c_str(), text.c_str());
    std::fflush(stderr);
}
