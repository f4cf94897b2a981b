// Which game folder the native window starts in: the one named on the command line, else the current folder
// when it holds the main module, else the one the user chose once (asked for then, and remembered).
#pragma once

#include <optional>
#include <string>

namespace vantrel::platform::qt {

// The folder to start in, or nothing when the user would not choose one. error: set when the named folder is
// no folder (then nothing is returned). Needs a QApplication.
std::optional<std::string> gameFolder(const std::optional<std::string>& named, const std::string& mainModule,
                                      std::string& error);

}  // namespace vantrel::platform::qt
