// The common file dialogs and message boxes on Win32.
#pragma once

#include <windows.h>

#include <string>

#include "platform/platform.h"

namespace vantrel::platform::win32 {

class Win32Dialogs : public Dialogs {
public:
    explicit Win32Dialogs(HINSTANCE instance) : instance_(instance) {}
    // Shows the open or save dialog modally; true when the user chose, with the buffer and index updated.
    bool runFileDialog(FileDialogRequest& request) override;

private:
    HINSTANCE instance_;
};

// A message box with one OK button, owned by `owner` (null: none), with an error icon when asked.
void showMessage(HWND owner, const std::string& caption, const std::string& text, bool errorIcon);

}  // namespace vantrel::platform::win32
