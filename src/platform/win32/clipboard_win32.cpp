// The clipboard on Win32.
#include "platform/win32/clipboard_win32.h"

#include <algorithm>

#include "platform/win32/scoped_handle.h"

namespace vantrel::platform::win32 {

bool openClipboard(HWND owner) { return OpenClipboard(owner) != 0; }

void emptyClipboard() { EmptyClipboard(); }

bool setClipboardText(const std::string& text) {
    ScopedGlobal memory(GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, text.size() + 1));
    if (!memory) return false;
    char* p = static_cast<char*>(GlobalLock(memory.get()));
    if (!p) return false;
    std::copy(text.begin(), text.end(), p);
    p[text.size()] = '\0';
    GlobalUnlock(memory.get());
    if (!SetClipboardData(CF_TEXT, memory.get())) return false;
    memory.release();  // the clipboard's now
    return true;
}

void closeClipboard() { CloseClipboard(); }

std::string readClipboardText(HWND owner) {
    std::string text;
    if (!OpenClipboard(owner)) return text;
    if (HANDLE data = GetClipboardData(CF_TEXT)) {
        if (const char* p = static_cast<const char*>(GlobalLock(data))) {
            const SIZE_T size = GlobalSize(data);
            text.assign(p, std::find(p, p + size, '\0'));
            GlobalUnlock(data);
        }
    }
    CloseClipboard();
    return text;
}

}  // namespace vantrel::platform::win32
