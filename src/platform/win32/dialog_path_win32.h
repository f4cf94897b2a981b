// A path as the open dialog returns it on Windows: its full form.
#pragma once

#include <string>

namespace vantrel::platform::win32 {

// The full path GetFullPathName gives; false, with the system's reason, when it gives none.
bool windowsDialogPath(const std::string& file, std::string& dialog, std::string& reason);

}  // namespace vantrel::platform::win32
