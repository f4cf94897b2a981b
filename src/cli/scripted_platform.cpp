// The scripted backend's answer to the open dialog.
#include "cli/scripted_platform.h"

#include <cstring>

namespace vantrel::cli {

void ScriptedPlatform::answerOpen(const std::string& dialogPath) {
    answerDialog = [dialogPath](platform::FileDialogRequest& r) {
        // One chosen file: its full path, closed by a double NUL.
        if (r.save || dialogPath.size() + 2 > r.file.size()) return false;
        std::memset(r.file.data(), 0, r.file.size());
        std::memcpy(r.file.data(), dialogPath.data(), dialogPath.size());
        return true;
    };
}

}  // namespace vantrel::cli
