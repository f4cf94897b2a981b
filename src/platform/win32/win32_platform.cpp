// The Win32 backend: the seam's requests handed to the file of their facility (windows and controls,
// dialogs, clipboard, files, processes).
#include "platform/win32/win32_platform.h"

#include <commctrl.h>

#include "platform/editor_window.h"
#include "platform/win32/clipboard_win32.h"
#include "platform/win32/dialogs_win32.h"
#include "platform/win32/editor_window_win32.h"
#include "platform/win32/processes_win32.h"
#include "platform/win32/scoped_handle.h"
#include "platform/win32/windows_win32.h"

namespace vantrel::platform::win32 {

// Passes each platform request on to the code for windows, dialogs, clipboard or processes, adding
// the instance handle, screen DPI or main window it needs. createMainWindow keeps a plain pointer
// to the window it returns, and errorBox, clipboard reads and the message loop use it later. That
// window must therefore outlive those calls; until it is created, mainHandle gives null.
Win32Platform::Win32Platform(HINSTANCE instance) : instance_(instance), startFolder_(currentFolder()) {}

void Win32Platform::initCommonControls() {
    InitCommonControls();
    INITCOMMONCONTROLSEX icc{sizeof(INITCOMMONCONTROLSEX), 0xFF};
    InitCommonControlsEx(&icc);
}

int Win32Platform::logPixelsY() {
    WindowDC screen(nullptr);
    const int dpi = GetDeviceCaps(screen.get(), LOGPIXELSY);
    // A failed query gives 0, which would spoil sizes computed from it, so 96 takes its place; 120
    // stays 120.
    return dpi > 0 ? dpi : 96;
}

void Win32Platform::infoBox(const std::string& caption, const std::string& text) {
    // No owner is passed, so this works without a main window, while errorBox names it as owner.
    showMessage(nullptr, caption, text, false);
}

void Win32Platform::errorBox(const std::string& caption, const std::string& text) {
    showMessage(mainHandle(), caption, text, true);
}

HWND Win32Platform::mainHandle() const { return main_ ? main_->handle() : nullptr; }

std::unique_ptr<MainWindow> Win32Platform::createMainWindow(const MainWindowSettings& settings) {
    auto w = std::make_unique<Win32MainWindow>(instance_, settings, logPixelsY());
    // The caller owns the window. A second call would point main_ at the newer one.
    main_ = w.get();
    return w;
}

std::unique_ptr<EditBox> Win32Platform::createEditBox(MainWindow& parent, const ControlSettings& settings) {
    // The cast is unchecked: parent must be a Win32MainWindow, as createMainWindow returns. The
    // same holds for the button and the editor window.
    return createWin32EditBox(static_cast<Win32MainWindow&>(parent), instance_, settings, logPixelsY());
}

std::unique_ptr<PushButton> Win32Platform::createPushButton(MainWindow& parent, const ControlSettings& settings) {
    return createWin32PushButton(static_cast<Win32MainWindow&>(parent), instance_, settings, logPixelsY());
}

std::unique_ptr<EditorWindow> Win32Platform::createEditorWindow(MainWindow& parent, const ControlSettings& settings,
                                                                EditorWindowClient& client) {
    HWND parentHandle = static_cast<Win32MainWindow&>(parent).handle();
    return createWin32EditorWindow(parentHandle, settings, client, instance_, logPixelsY());
}

void Win32Platform::runMessageLoop() { runWin32MessageLoop(main_); }

bool Win32Platform::runFileDialog(FileDialogRequest& request) { return runWin32FileDialog(instance_, request); }

// The untyped owner must be a window handle.
bool Win32Platform::clipboardOpen(void* owner) { return openClipboard(static_cast<HWND>(owner)); }
void Win32Platform::clipboardEmpty() { emptyClipboard(); }
bool Win32Platform::clipboardSetText(const std::string& text) { return setClipboardText(text); }
void Win32Platform::clipboardClose() { closeClipboard(); }
void Win32Platform::readClipboardText(const std::function<void(std::string_view)>& read) {
    // The namespace is needed because this method hides the free function of the same name.
    win32::readClipboardText(mainHandle(), read);
}

int Win32Platform::startProgram(const ProgramStart& start) { return startWin32Program(start); }

}  // namespace vantrel::platform::win32
