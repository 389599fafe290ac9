// The launcher's question box: the native Yes/No message box.
#include "PlatformLaunch.h"

#include <windows.h>

void PlatLaunchStart() {}

void PlatLaunchStop() {}

// No owner and no icon; Yes is the default button. The box has no Cancel, so
// it cannot be closed without an answer.
PlatAnswer PlatAskYesNo(const std::string& title, const std::string& text) {
    switch (MessageBoxA(nullptr, text.c_str(), title.c_str(), MB_YESNO | MB_DEFBUTTON1)) {
    case IDYES:
        return PlatAnswerYes;
    case IDNO:
        return PlatAnswerNo;
    default:
        return PlatAnswerFailed;
    }
}
