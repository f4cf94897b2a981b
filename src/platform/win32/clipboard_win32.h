// The clipboard on Win32, call by call.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <string_view>

namespace vantrel::platform::win32 {

bool openClipboard(HWND owner);
void emptyClipboard();
// One movable CF_TEXT block (GMEM_MOVEABLE | GMEM_DDESHARE), zero-terminated; the clipboard owns it
// once it is set.
bool setClipboardText(const std::string& text);
void closeClipboard();
// Calls read with CF_TEXT up to its zero (empty when there is none), in place, while the clipboard is
// open with `owner`; closed again however read ends.
void readClipboardText(HWND owner, const std::function<void(std::string_view)>& read);

}  // namespace vantrel::platform::win32
