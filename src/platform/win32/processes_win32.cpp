// Starting programs on Win32.
#include "platform/win32/processes_win32.h"

#include <windows.h>

#include <vector>

#include "platform/win32/scoped_handle.h"

namespace vantrel::platform::win32 {

// Starts programs with CreateProcess, without waiting, and reports in the WinExec style, where a
// result above 31 means started. The current folder is read once, at construction, so later
// changes to it do not alter the start folder.
int Win32Processes::startProgram(const ProgramStart& start) {
    if (start.programPath.empty()) return ERROR_FILE_NOT_FOUND;
    // CreateProcess may write into the command line, so it gets a null-terminated copy of its own.
    std::vector<char> commandLine(start.commandLine.begin(), start.commandLine.end());
    commandLine.push_back('\0');
    STARTUPINFOA si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESHOWWINDOW;
    si.wShowWindow = static_cast<WORD>(start.show);
    PROCESS_INFORMATION pi{};
    const char* folder = start.workingFolder.empty() ? nullptr : start.workingFolder.c_str();
    if (!CreateProcessA(start.programPath.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, folder, &si,
                        &pi)) {
        const DWORD e = GetLastError();
        // An error above 31 would read as success: 193 becomes 2 (file not found), while 5 stays
        // 5.
        return e > 31 || e == 0 ? ERROR_FILE_NOT_FOUND : static_cast<int>(e);
    }
    ScopedHandle thread(pi.hThread), process(pi.hProcess);  // the program runs on without us
    return 33;
}

namespace {

// The process's current folder, or empty.
std::string currentFolder() {
    char buf[MAX_PATH * 2];
    const DWORD n = GetCurrentDirectoryA(sizeof buf, buf);
    return n > 0 && n < sizeof buf ? std::string(buf, n) : std::string();
}

}  // namespace

Win32Processes::Win32Processes() : startFolder_(currentFolder()) {}

}  // namespace vantrel::platform::win32
