// The common file dialogs and message boxes on Win32.
#pragma once

#include <windows.h>

#include <string>

#include "platform/platform.h"

namespace vantrel::platform::win32 {

// Shows the open or save dialog modally; true when the user chose, with the buffer and index updated.
bool runWin32FileDialog(HINSTANCE instance, FileDialogRequest& request);
// A message box with one OK button, owned by `owner` (null: none), with an error icon when asked.
void showMessage(HWND owner, const std::string& caption, const std::string& text, bool errorIcon);

}  // namespace vantrel::platform::win32
