// The headless backend's behaviour.
#include "platform/headless/headless_platform.h"

#include <algorithm>

namespace vantrel::platform::headless {

// Plays the user and the system for controls, dialogs and the clipboard: calls change plain fields
// a test can read, and simulated input runs the callbacks the program has set. Created controls
// belong to the caller, while HeadlessWindows keeps raw pointers for lookup, so these are valid
// just as long as the caller keeps the controls alive.
void HeadlessEditBox::setText(const std::string& text) {
    text_ = text;
    // The caret stays put unless the new text is shorter: from 8 it moves to 3 for "abc".
    caret_ = std::min<int>(caret_, static_cast<int>(text_.size()));
    if (onChange) onChange();
}

void HeadlessEditBox::setCaretIndex(int index) {
    caret_ = std::clamp(index, 0, static_cast<int>(text_.size()));
}

// The whole string goes in at once, with one onChange after text and caret agree.
void HeadlessEditBox::type(const std::string& chars) {
    text_.insert(static_cast<std::size_t>(caret_), chars);
    caret_ += static_cast<int>(chars.size());
    if (onChange) onChange();
}

bool HeadlessMainWindow::requestClose() {
    if (closed) return true;
    // Without a handler the window closes; a handler returning false keeps it open.
    if (onCloseRequest && !onCloseRequest()) return false;
    closed = true;
    visible = false;
    return true;
}

std::unique_ptr<MainWindow> HeadlessWindows::createMainWindow(const MainWindowSettings& settings) {
    auto w = std::make_unique<HeadlessMainWindow>(settings, clientW, clientH);
    mainWindow = w.get();
    return w;
}

std::unique_ptr<EditBox> HeadlessWindows::createEditBox(MainWindow&, const ControlSettings& settings) {
    auto e = std::make_unique<HeadlessEditBox>(settings);
    editBoxes.push_back(e.get());
    return e;
}

std::unique_ptr<PushButton> HeadlessWindows::createPushButton(MainWindow&, const ControlSettings& settings) {
    auto b = std::make_unique<HeadlessPushButton>(settings);
    buttons.push_back(b.get());
    return b;
}

std::unique_ptr<EditorWindow> HeadlessWindows::createEditorWindow(MainWindow&, const ControlSettings& settings,
                                                                  EditorWindowClient& client) {
    auto w = std::make_unique<HeadlessEditorWindow>(settings, client);
    editorWindow = w.get();
    return w;
}

bool HeadlessDialogs::runFileDialog(const FileDialogRequest& request, FileDialogResult& result) {
    DialogBuffer b = dialogBufferFor(request);
    // Stored as a copy before the answer fills in `b`, so the log shows the request as asked.
    requests.push_back(b);
    if (!answer || !answer(b)) return false;
    result = resultOf(b, paths->separator);
    return true;
}

bool HeadlessClipboard::open(void* ownerWindow) {
    calls.push_back("open");
    // Recorded even when the open is then refused as busy.
    owner = ownerWindow;
    if (busy) return false;
    isOpen_ = true;
    return true;
}

void HeadlessClipboard::empty() {
    calls.push_back("empty");
    text.clear();
    hasText = false;
}

bool HeadlessClipboard::setText(const std::string& newText) {
    calls.push_back("set");
    if (!isOpen_) return false;
    // Keeps what precedes the first NUL, as a C string would; without one, the whole text is kept.
    text = newText.substr(0, newText.find('\0'));
    hasText = true;
    return true;
}

void HeadlessClipboard::close() {
    calls.push_back("close");
    isOpen_ = false;
}

HeadlessEditBox* HeadlessWindows::editById(int id) const {
    // In creation order, so the first of two boxes with the same id is found.
    for (auto* e : editBoxes)
        if (e->settings.controlId == id) return e;
    return nullptr;
}

HeadlessPushButton* HeadlessWindows::buttonByText(const std::string& caption) const {
    for (auto* b : buttons)
        if (b->settings.text == caption) return b;
    return nullptr;
}

}  // namespace vantrel::platform::headless
