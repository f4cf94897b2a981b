// Starting programs on Win32, and the process's current folder.
#pragma once

#include <string>

#include "platform/platform.h"

namespace vantrel::platform::win32 {

class Win32Processes : public Processes {
public:
    Win32Processes();  // remembers the current folder as the start folder

    // CreateProcess without waiting; the WinExec-style result (above 31: started).
    int startProgram(const ProgramStart& start) override;
    std::string startFolder() override { return startFolder_; }

private:
    std::string startFolder_;
};

}  // namespace vantrel::platform::win32
