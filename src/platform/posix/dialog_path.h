// The `Z:\` view of a path on POSIX: the full path as the Win32 program's open dialog returns it under Wine, which a
// front end that drives the Win32 program's schema (vantrel-cli) hands the window.
#pragma once

#include <string>

namespace vantrel::platform::posix {

// The full path with its folders separated by "\", on the drive Z: that Wine gives the root folder. False, with
// the reason, when the path cannot be made full, or a name holds what the window would cut it at ("\" in the file's
// or its folder's name, ":" in the file's).
bool windowsDialogPath(const std::string& file, std::string& dialog, std::string& reason);

}  // namespace vantrel::platform::posix
