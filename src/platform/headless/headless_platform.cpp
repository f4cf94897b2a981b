// The headless backend's behaviour.
#include "platform/headless/headless_platform.h"

#include <algorithm>

namespace vantrel::platform::headless {

void HeadlessEditBox::setText(const std::string& text) {
    text_ = text;
    caret_ = std::min<int>(caret_, static_cast<int>(text_.size()));
    if (onChange) onChange();
}

void HeadlessEditBox::setCaretIndex(int index) {
    caret_ = std::clamp(index, 0, static_cast<int>(text_.size()));
}

void HeadlessEditBox::type(const std::string& chars) {
    text_.insert(static_cast<std::size_t>(caret_), chars);
    caret_ += static_cast<int>(chars.size());
    if (onChange) onChange();
}

bool HeadlessMainWindow::requestClose() {
    if (closed) return true;
    if (onCloseRequest && !onCloseRequest()) return false;
    closed = true;
    visible = false;
    return true;
}

std::unique_ptr<MainWindow> HeadlessPlatform::createMainWindow(const MainWindowSettings& settings) {
    auto w = std::make_unique<HeadlessMainWindow>(settings, clientW, clientH);
    mainWindow = w.get();
    return w;
}

std::unique_ptr<EditBox> HeadlessPlatform::createEditBox(MainWindow&, const ControlSettings& settings) {
    auto e = std::make_unique<HeadlessEditBox>(settings);
    editBoxes.push_back(e.get());
    return e;
}

std::unique_ptr<PushButton> HeadlessPlatform::createPushButton(MainWindow&, const ControlSettings& settings) {
    auto b = std::make_unique<HeadlessPushButton>(settings);
    buttons.push_back(b.get());
    return b;
}

std::unique_ptr<EditorWindow> HeadlessPlatform::createEditorWindow(MainWindow&, const ControlSettings& settings,
                                                                   EditorWindowClient& client) {
    auto w = std::make_unique<HeadlessEditorWindow>(settings, client);
    editorWindow = w.get();
    return w;
}

bool HeadlessPlatform::runFileDialog(FileDialogRequest& request) {
    dialogRequests.push_back(request);
    if (!answerDialog) return false;
    return answerDialog(request);
}

bool HeadlessPlatform::clipboardOpen(void* owner) {
    clipboardCalls.push_back("open");
    clipboardOwner = owner;
    if (clipboardBusy) return false;
    clipboardIsOpen_ = true;
    return true;
}

void HeadlessPlatform::clipboardEmpty() {
    clipboardCalls.push_back("empty");
    clipboard.clear();
    clipboardHasText = false;
}

bool HeadlessPlatform::clipboardSetText(const std::string& text) {
    clipboardCalls.push_back("set");
    if (!clipboardIsOpen_) return false;
    clipboard = text.substr(0, text.find('\0'));
    clipboardHasText = true;
    return true;
}

void HeadlessPlatform::clipboardClose() {
    clipboardCalls.push_back("close");
    clipboardIsOpen_ = false;
}

HeadlessEditBox* HeadlessPlatform::editById(int id) const {
    for (auto* e : editBoxes)
        if (e->settings.controlId == id) return e;
    return nullptr;
}

HeadlessPushButton* HeadlessPlatform::buttonByText(const std::string& caption) const {
    for (auto* b : buttons)
        if (b->settings.text == caption) return b;
    return nullptr;
}

}  // namespace vantrel::platform::headless
