// The clipboard on Win32.
#include "platform/win32/clipboard_win32.h"

#include <algorithm>

#include "platform/win32/scoped_handle.h"
#include "platform/win32/windows_win32.h"

namespace vantrel::platform::win32 {

// Passes CF_TEXT to and from the system clipboard; a writer calls open, empty, setText and close
// in that order, while readText opens and closes by itself.
bool Win32Clipboard::open(void* owner) { return OpenClipboard(static_cast<HWND>(owner)) != 0; }

void Win32Clipboard::empty() { EmptyClipboard(); }

bool Win32Clipboard::setText(const std::string& text) {
    // One byte more for the zero: "abc" takes 4.
    ScopedGlobal memory(GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, text.size() + 1));
    if (!memory) return false;
    char* p = static_cast<char*>(GlobalLock(memory.get()));
    if (!p) return false;
    std::copy(text.begin(), text.end(), p);
    p[text.size()] = '\0';
    GlobalUnlock(memory.get());
    // Ownership passes only on success; after a failure the scoped handle still frees the block.
    if (!SetClipboardData(CF_TEXT, memory.get())) return false;
    memory.release();  // the clipboard's now
    return true;
}

void Win32Clipboard::close() { CloseClipboard(); }

void Win32Clipboard::readText(const std::function<void(std::string_view)>& read) {
    // Even when the clipboard can't be opened, read runs once, with an empty view.
    if (!OpenClipboard(windows_.mainHandle())) return read({});
    // Closed (and the block unlocked) however read ends: it may run out of memory.
    struct Open {
        HANDLE locked = nullptr;
        ~Open() {
            if (locked) GlobalUnlock(locked);
            CloseClipboard();
        }
    } open;
    const char* p = nullptr;
    std::size_t size = 0;
    if (HANDLE data = GetClipboardData(CF_TEXT)) {
        if ((p = static_cast<const char*>(GlobalLock(data)))) {
            open.locked = data;
            // The search stops at the block's end, so text lacking a zero can't run past it; "ab"
            // and a zero in 16 bytes give 2.
            size = static_cast<std::size_t>(std::find(p, p + GlobalSize(data), '\0') - p);
        }
    }
    read(std::string_view(p ? p : "", size));
}

}  // namespace vantrel::platform::win32
