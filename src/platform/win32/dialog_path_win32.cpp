// A path as the open dialog returns it on Windows.
#include "platform/win32/dialog_path_win32.h"

#include <windows.h>

#include <vector>

#include "platform/win32/files_win32.h"

namespace vantrel::platform::win32 {

bool windowsDialogPath(const std::string& file, std::string& dialog, std::string& reason) {
    std::vector<char> full(32768);
    const DWORD n = GetFullPathNameA(file.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (n == 0 || n >= full.size()) {
        reason = systemReason(GetLastError());
        return false;
    }
    dialog.assign(full.data(), n);
    return true;
}

}  // namespace vantrel::platform::win32
