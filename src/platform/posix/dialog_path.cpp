// The `Z:\` view of a path on POSIX.
#include "platform/posix/dialog_path.h"

#include <filesystem>
#include <system_error>

namespace vantrel::platform::posix {

bool windowsDialogPath(const std::string& file, std::string& dialog, std::string& reason) {
    std::error_code ec;
    const std::filesystem::path full = std::filesystem::absolute(file, ec).lexically_normal();
    if (ec) {
        reason = ec.message();
        return false;
    }
    // The window cuts a path at "\" (and the file name also at ":"): such names would not be its own.
    if (full.filename().string().find_first_of("\\:") != std::string::npos ||
        full.parent_path().filename().string().find('\\') != std::string::npos) {
        reason = "the window cannot take a folder or file name that holds \"\\\" (or a file name with \":\")";
        return false;
    }
    dialog = "Z:" + full.string();
    for (char& c : dialog)
        if (c == '/') c = '\\';
    return true;
}

}  // namespace vantrel::platform::posix
