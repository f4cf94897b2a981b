// The common file dialogs and message boxes on Win32.
#pragma once

#include <windows.h>

#include <string>

#include "platform/platform.h"

namespace vantrel::platform::win32 {

class Win32Dialogs : public Dialogs {
public:
    explicit Win32Dialogs(HINSTANCE instance) : instance_(instance) {}
    // Shows the open or save dialog modally with the request in the system's shape (platform/dialog_buffer.h);
    // true when the user chose, with what the buffer and index say.
    bool runFileDialog(const FileDialogRequest& request, FileDialogResult& result) override;

private:
    HINSTANCE instance_;
};

// A message box with one OK button, owned by `owner` (null: none), with an error icon when asked.
void showMessage(HWND owner, const std::string& caption, const std::string& text, bool errorIcon);

}  // namespace vantrel::platform::win32
