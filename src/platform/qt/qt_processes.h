// Starting programs on Qt, and opening a document in the user's text editor.
#pragma once

#include <string>

#include "platform/platform.h"

namespace vantrel::platform::qt {

class QtWindows;

class QtProcesses : public Processes {
public:
    // windows: whose main window's caption the message about a document nothing could open has.
    explicit QtProcesses(QtWindows& windows);

    // The program's own path with the command line's further words as its arguments, split as a shell would
    // split them but never run through one; the WinExec-style result.
    int startProgram(const ProgramStart& start) override;
    // The editor the setting VANTREL_EDITOR names (its words split the same way, the document the last argument),
    // else the desktop's handler for the document through xdg-open. When nothing can open it the user is told in
    // a message box, also when the handler fails after it started.
    int openInTextEditor(const DocumentOpen& open) override;
    std::string startFolder() override { return startFolder_; }

private:
    void tellCannotOpen(const std::string& path, const std::string& reason);

    QtWindows& windows_;
    std::string startFolder_;
};

}  // namespace vantrel::platform::qt
