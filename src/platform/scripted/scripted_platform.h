// The backend the command runs the window on: controls that live in memory and are driven by the
// command, file dialogs it answers, a clipboard and message boxes that keep what they got, no
// programs started, and the files the command gives it.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/editor_window.h"
#include "platform/file_system.h"
#include "platform/platform.h"

namespace vantrel::platform::scripted {

class ScriptedEditBox : public EditBox {
public:
    explicit ScriptedEditBox(int id, std::string text) : id(id), text_(std::move(text)) {}
    std::string text() const override { return text_; }
    void setText(const std::string& text) override;
    int caretIndex() const override { return caret_; }
    void setCaretIndex(int index) override;

    const int id;

private:
    std::string text_;
    int caret_ = 0;
};

class ScriptedButton : public PushButton {
public:
    explicit ScriptedButton(int id) : id(id) {}
    void click() {
        if (onClick) onClick();
    }
    const int id;
};

class ScriptedMainWindow : public MainWindow {
public:
    void* nativeHandle() const override { return const_cast<ScriptedMainWindow*>(this); }
    int clientWidth() const override { return 488; }  // the window's client area at 96 DPI
    int clientHeight() const override { return 569; }
    void showTaskbarEntry() override {}
    void show() override {}
    void enableTabNavigation() override {}
    // The close button; true when the window closed.
    bool close();

private:
    bool closed_ = false;
};

// The editor's window, never painted: the editor keeps its text whatever the window shows.
class ScriptedEditorWindow : public EditorWindow {
public:
    void focus() override { focused_ = true; }
    bool hasFocus() const override { return focused_; }
    void invalidate() override {}
    int visibleColumns() const override { return 66; }  // what the window shows of a 7 x 12 cell
    int visibleRows() const override { return 36; }
    void setCaret(int, int, bool) override {}
    void setScrollBars(const ScrollBarState&, const ScrollBarState&) override {}
    void showCompletion(const std::vector<std::string>&, int, int, int) override {}
    void hideCompletion() override {}
    void requestIdle() override {}  // the background work is only for what the window shows
    std::array<unsigned char, 256> lowerCaseTable() const override;

private:
    bool focused_ = false;
};

struct ScriptedWindows : Windows {
    void initCommonControls() override {}
    int logPixelsY() override { return 96; }
    void infoBox(const std::string&, const std::string& text) override { boxes.push_back(text); }
    void errorBox(const std::string&, const std::string& text) override { boxes.push_back(text); }
    void failureBox(const std::string&, const std::string& text, const Failure& failure) override {
        failures.push_back(failure);
        boxes.push_back(text);
    }
    std::unique_ptr<MainWindow> createMainWindow(const MainWindowSettings& settings) override;
    std::unique_ptr<EditBox> createEditBox(MainWindow& parent,
                                                     const ControlSettings& settings) override;
    std::unique_ptr<PushButton> createPushButton(MainWindow& parent,
                                                           const ControlSettings& settings) override;
    std::unique_ptr<EditorWindow> createEditorWindow(MainWindow& parent,
                                                               const ControlSettings& settings,
                                                               EditorWindowClient& client) override;
    void runMessageLoop() override {}

    ScriptedMainWindow* mainWindow = nullptr;
    std::vector<ScriptedEditBox*> editBoxes;
    std::vector<ScriptedButton*> buttons;
    std::vector<std::string> boxes;  // the texts of the message boxes, in order
    std::vector<Failure> failures;   // the failures among them handed over as values, in order
};

// The answer the command has set for the next dialog; none: the user cancels.
struct ScriptedDialogs : Dialogs {
    bool runFileDialog(const FileDialogRequest& request, FileDialogResult& result) override;
    std::string path;
    bool save = false, answered = false;
};

struct ScriptedClipboard : Clipboard {
    bool open(void*) override { return true; }
    void empty() override { text.clear(); }
    bool setText(const std::string& t) override { return text = t, true; }
    void close() override {}
    void readText(const std::function<void(std::string_view)>& read) override { read(text); }
    std::string text;
};

// The command opens no index in a text editor: nothing is started.
struct NoProcesses : Processes {
    int startProgram(const ProgramStart&) override { return 2; }
    std::string startFolder() override { return {}; }
};

class ScriptedPlatform : public Platform {
public:
    explicit ScriptedPlatform(FileSystem& files) : files_(files) {}

    Windows& windows() override { return screen; }
    Dialogs& dialogs() override { return dialogs_; }
    Clipboard& clipboard() override { return clip; }
    Processes& processes() override { return processes_; }
    FileSystem& fileSystem() override { return files_; }

    // The next open dialog returns this one full path, as the user's choice of one file.
    void answerOpen(const std::string& dialogPath) { answer(dialogPath, false); }
    // The next save dialog returns this name.
    void answerSave(const std::string& name) { answer(name, true); }
    void cancelDialogs() { dialogs_.answered = false; }

    // What the user does: a button with this control id is pressed; a box's text is replaced.
    void click(int id);
    void setText(int id, const std::string& text);

    ScriptedWindows screen;
    ScriptedClipboard clip;

private:
    void answer(const std::string& path, bool save) {
        dialogs_.path = path;
        dialogs_.save = save;
        dialogs_.answered = true;
    }

    FileSystem& files_;
    ScriptedDialogs dialogs_;
    NoProcesses processes_;
};

}  // namespace vantrel::platform::scripted
