// Message boxes in the browser: a dialog on the page. It does not hold the
// program up: every box the game shows is its last word before it ends, and
// the dialog stays on the page after that.
#include "PlatformProcess.h"
#include "sdl/PlatWindowInternal.h"

#include <emscripten.h>

// Without the page (under node) the box goes to standard error.
EM_JS(void, WebMessageBox, (const char* title, const char* text), {
    if (Module.vrem)
        Module.vrem.messageBox(UTF8ToString(title), UTF8ToString(text));
    else
        err(UTF8ToString(title) + ': ' + UTF8ToString(text));
});

void PlatMessageBox(const std::string& title, const std::string& text) {
    WebMessageBox(PlatLatin1ToUtf8(title).c_str(), PlatLatin1ToUtf8(text).c_str());
}
