// Starting programs on Win32, and the process's current folder.
#pragma once

#include <string>

#include "platform/platform.h"

namespace vantrel::platform::win32 {

// CreateProcess without waiting; the WinExec-style result (above 31: started).
int startWin32Program(const ProgramStart& start);
// The process's current folder, or empty.
std::string currentFolder();

}  // namespace vantrel::platform::win32
