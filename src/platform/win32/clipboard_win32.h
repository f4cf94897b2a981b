// The clipboard on Win32, call by call.
#pragma once

#include <windows.h>

#include <string>

namespace vantrel::platform::win32 {

bool openClipboard(HWND owner);
void emptyClipboard();
// One movable CF_TEXT block (GMEM_MOVEABLE | GMEM_DDESHARE), zero-terminated; the clipboard owns it
// once it is set.
bool setClipboardText(const std::string& text);
void closeClipboard();
// CF_TEXT up to its zero, or empty; opened and closed with `owner`.
std::string readClipboardText(HWND owner);

}  // namespace vantrel::platform::win32
