// The scripted backend's answers to the file dialogs.
#include "cli/scripted_platform.h"

#include <cstring>

namespace vantrel::cli {

void ScriptedPlatform::answerOpen(const std::string& dialogPath) { answer(dialogPath, false); }

void ScriptedPlatform::answerSave(const std::string& name) { answer(name, true); }

void ScriptedPlatform::answer(const std::string& dialogPath, bool save) {
    answerDialog = [dialogPath, save](platform::FileDialogRequest& r) {
        // One chosen file: its full path, closed by a double NUL.
        if (r.save != save || dialogPath.size() + 2 > r.file.size()) return false;
        std::memset(r.file.data(), 0, r.file.size());
        std::memcpy(r.file.data(), dialogPath.data(), dialogPath.size());
        return true;
    };
}

}  // namespace vantrel::cli
