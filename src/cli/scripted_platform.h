// The backend the command runs the window on: the headless backend's in-memory controls, clipboard
// and message boxes (which only remember what they got), an open dialog answered by the command,
// and the real files.
#pragma once

#include <string>

#include "platform/file_system.h"
#include "platform/headless/headless_platform.h"

namespace vantrel::cli {

class ScriptedPlatform : public platform::headless::HeadlessPlatform {
public:
    explicit ScriptedPlatform(platform::FileSystem& files) : files_(files) {}

    platform::FileSystem& fileSystem() override { return files_; }

    // The next open dialog returns this one full path, as the user's choice of one file.
    void answerOpen(const std::string& dialogPath);
    // The next save dialog returns this name.
    void answerSave(const std::string& name);

private:
    void answer(const std::string& dialogPath, bool save);

    platform::FileSystem& files_;
};

}  // namespace vantrel::cli
