// The command's backend: its controls, its answers to the file dialogs.
#include "platform/scripted/scripted_platform.h"

#include "platform/dialog_buffer.h"

#include <algorithm>
#include <cstring>

namespace vantrel::platform::scripted {

void ScriptedEditBox::setText(const std::string& text) {
    text_ = text;
    caret_ = std::min<int>(caret_, static_cast<int>(text_.size()));
    if (onChange) onChange();
}

void ScriptedEditBox::setCaretIndex(int index) { caret_ = std::clamp(index, 0, static_cast<int>(text_.size())); }

bool ScriptedMainWindow::close() {
    if (closed_) return true;
    if (onCloseRequest && !onCloseRequest()) return false;
    return closed_ = true;
}

std::array<unsigned char, 256> ScriptedEditorWindow::lowerCaseTable() const {
    // ASCII letters and the Latin-1 capitals, as code page 1252 folds them.
    std::array<unsigned char, 256> t{};
    for (int c = 0; c < 256; ++c) {
        const bool upper = (c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7);
        t[c] = static_cast<unsigned char>(upper ? c + 32 : c);
    }
    return t;
}

std::unique_ptr<MainWindow> ScriptedWindows::createMainWindow(const MainWindowSettings&) {
    auto w = std::make_unique<ScriptedMainWindow>();
    mainWindow = w.get();
    return w;
}

std::unique_ptr<EditBox> ScriptedWindows::createEditBox(MainWindow&,
                                                                  const ControlSettings& settings) {
    auto e = std::make_unique<ScriptedEditBox>(settings.controlId, settings.text);
    editBoxes.push_back(e.get());
    return e;
}

std::unique_ptr<PushButton> ScriptedWindows::createPushButton(MainWindow&,
                                                                        const ControlSettings& settings) {
    auto b = std::make_unique<ScriptedButton>(settings.controlId);
    buttons.push_back(b.get());
    return b;
}

std::unique_ptr<EditorWindow> ScriptedWindows::createEditorWindow(MainWindow&,
                                                                            const ControlSettings&,
                                                                            EditorWindowClient&) {
    return std::make_unique<ScriptedEditorWindow>();
}

bool ScriptedDialogs::runFileDialog(const FileDialogRequest& request, FileDialogResult& result) {
    // One chosen file: its full path, closed by a double NUL in the Win32 dialog's buffer; a dialog of the other
    // kind, or a name longer than its buffer, is cancelled.
    DialogBuffer r = dialogBufferFor(request);
    if (!answered || r.save != save || path.size() + 2 > r.file.size()) return false;
    std::memset(r.file.data(), 0, r.file.size());
    std::memcpy(r.file.data(), path.data(), path.size());
    result = resultOf(r);
    return true;
}

void ScriptedPlatform::click(int id) {
    for (ScriptedButton* b : screen.buttons)
        if (b->id == id) b->click();
}

void ScriptedPlatform::setText(int id, const std::string& text) {
    for (ScriptedEditBox* e : screen.editBoxes)
        if (e->id == id) e->setText(text);
}

}  // namespace vantrel::platform::scripted
