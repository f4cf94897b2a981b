// The common file dialogs and message boxes on Win32.
#include "platform/win32/dialogs_win32.h"

#include <commdlg.h>

#include "platform/dialog_buffer.h"

namespace vantrel::platform::win32 {

bool Win32Dialogs::runFileDialog(const FileDialogRequest& asked, FileDialogResult& result) {
    DialogBuffer request = dialogBufferFor(asked);
    OPENFILENAMEA ofn{};
    ofn.lStructSize = sizeof(OPENFILENAMEA);
    ofn.hwndOwner = static_cast<HWND>(request.owner);
    ofn.hInstance = instance_;
    ofn.lpstrFilter = request.hasFilter ? request.filter.c_str() : nullptr;
    ofn.nFilterIndex = request.filterIndex;
    ofn.lpstrFile = request.file.empty() ? nullptr : request.file.data();
    ofn.nMaxFile = static_cast<DWORD>(request.file.size());
    ofn.lpstrInitialDir = request.initialDir.c_str();
    ofn.lpstrTitle = request.title.c_str();
    ofn.Flags = request.flags;
    ofn.lpstrDefExt = request.defExt.c_str();
    const BOOL ok = request.save ? GetSaveFileNameA(&ofn) : GetOpenFileNameA(&ofn);
    if (!ok) return false;
    request.filterIndex = ofn.nFilterIndex;
    result = resultOf(request, kWindowsPaths.separator);
    return true;
}

void showMessage(HWND owner, const std::string& caption, const std::string& text, bool errorIcon) {
    MessageBoxA(owner, text.c_str(), caption.c_str(), MB_OK | (errorIcon ? MB_ICONERROR : 0));
}

}  // namespace vantrel::platform::win32
