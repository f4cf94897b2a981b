// Putting a text on the clipboard, the one way the program does it: the clipboard opened with one of our windows
// as its owner (after EmptyClipboard that window owns it, which SetClipboardData needs), emptied, given the text as
// CF_TEXT unless it is empty, and closed. A clipboard another program holds is left as it is.
#pragma once

#include <string>

#include "platform/platform.h"

namespace vantrel::platform {

// False when the clipboard could not be opened; then nothing on it changed.
inline bool putClipboardText(Clipboard& clipboard, void* owner, const std::string& text) {
    return clipboard.putText(owner, text);
}

}  // namespace vantrel::platform
