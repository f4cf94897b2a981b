// The open and save dialogs on Qt: QFileDialog, modal over the main window, with POSIX paths and UTF-8 names.
#pragma once

#include <string>
#include <vector>

#include "platform/platform.h"

namespace vantrel::platform::qt {

class QtDialogs : public Dialogs {
public:
    // The request's title, filter, initial folder, preset name and flags; the chosen paths written back into its
    // buffer as the system dialog writes them (one path, or the folder and the names), false when they do not fit.
    bool runFileDialog(FileDialogRequest& request) override;
};

// The filter bytes' pairs of name and pattern as Qt's name filters ("All (*)"; no pattern means every file).
std::vector<std::string> nameFilters(const std::string& filterBytes);
// Writes the chosen paths into the buffer by the multi-select rule (or the single path for a one-name dialog):
// false when they do not fit, as the system dialog refuses a buffer too small.
bool writeChosen(std::vector<char>& buffer, const std::vector<std::string>& paths, bool multiSelect);

}  // namespace vantrel::platform::qt
