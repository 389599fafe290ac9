// Faults in the browser: a trap of the program's code (an access outside its
// memory, an integer division by zero, a trap instruction, a stack overflow)
// surfaces in the page as an error; web/vrem_page.js stops the frames, reads
// the source lines of its frames from the program's source map and hands
// them here, innermost first, then asks for the report.
#include "PlatformFault.h"
#include "common/PlatFaultPaths.h"

#include <emscripten.h>
#include <string>

#ifndef VREM_WEB_PAGES_DIR
#define VREM_WEB_PAGES_DIR ""
#endif

namespace {

PlatFaultCallback FaultCallback = nullptr;
PlatFaultSite Site;

} // namespace

EM_JS(void, WebArmFaults, (int on), {
    if (Module.vrem) Module.vrem.faultArmed = !!on;
});

void PlatSetFaultCallback(PlatFaultCallback callback) {
    FaultCallback = callback;
    WebArmFaults(1);
}

void PlatClearFaultCallback() {
    FaultCallback = nullptr;
    WebArmFaults(0);
}

extern "C" EMSCRIPTEN_KEEPALIVE void PlatWebFaultBegin() {
    Site = PlatFaultSite();
}

// One frame's source line, its file named as the source map does (relative
// to the folder the page was built in); nonzero once a line of the program's
// own sources is known.
extern "C" EMSCRIPTEN_KEEPALIVE int PlatWebFaultFrame(const char* file, int line) {
    std::string path = file ? file : "";
    if (!path.empty() && path[0] != '/') path = std::string(VREM_WEB_PAGES_DIR) + "/" + path;
    return PlatFaultConsider(Site, path.c_str(), line) ? 1 : 0;
}

extern "C" EMSCRIPTEN_KEEPALIVE void PlatWebFaultReport(uint32_t code) {
    if (!FaultCallback) return;
    char file[PlatFaultPathSize] = "";
    if (Site.rank > 0) PlatFaultFileName(Site.file, file, sizeof file);
    FaultCallback(code, Site.rank > 0 ? Site.line : 0, file);
}
