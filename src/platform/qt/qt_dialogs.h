// The open and save dialogs on Qt: QFileDialog, modal over the main window, with POSIX paths and UTF-8 names.
#pragma once

#include <string>
#include <vector>

#include "platform/platform.h"

namespace vantrel::platform::qt {

class QtDialogs : public Dialogs {
public:
    // The request's title, filter, initial folder, preset name and flags; the chosen paths, with "/".
    bool runFileDialog(const FileDialogRequest& request, FileDialogResult& result) override;
};

// The filter text's pairs of name and pattern ("|"-separated) as Qt's name filters ("All (*)"; no pattern means
// every file).
std::vector<std::string> nameFilters(const std::string& filterText);

}  // namespace vantrel::platform::qt
