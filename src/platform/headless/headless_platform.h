// The platform for tests: in-memory controls, dialogs answered by the test, an in-memory disk, and
// a clipboard, launcher and message box that remember what they got.
#pragma once

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/editor_window.h"
#include "platform/headless/headless_editor.h"
#include "platform/headless/headless_files.h"
#include "platform/platform.h"

namespace vantrel::platform::headless {

class HeadlessEditBox : public EditBox {
public:
    explicit HeadlessEditBox(const ControlSettings& settings) : settings(settings), text_(settings.text) {}
    std::string text() const override { return text_; }
    void setText(const std::string& text) override;
    int caretIndex() const override { return caret_; }
    void setCaretIndex(int index) override;

    // What a user does: type a character at the caret (replacing nothing), or paste.
    void type(const std::string& chars);

    ControlSettings settings;

private:
    std::string text_;
    int caret_ = 0;
};

class HeadlessPushButton : public PushButton {
public:
    explicit HeadlessPushButton(const ControlSettings& settings) : settings(settings) {}
    void click() {
        if (onClick) onClick();
    }
    ControlSettings settings;
};

class HeadlessMainWindow : public MainWindow {
public:
    HeadlessMainWindow(const MainWindowSettings& settings, int clientW, int clientH)
        : settings(settings), clientW_(clientW), clientH_(clientH) {}
    void* nativeHandle() const override { return const_cast<HeadlessMainWindow*>(this); }
    int clientWidth() const override { return clientW_; }
    int clientHeight() const override { return clientH_; }
    void showTaskbarEntry() override { taskbarShown = true; }
    void show() override { visible = true; }
    void enableTabNavigation() override { tabNavigation = true; }

    // The user's close request; true when the window closed.
    bool requestClose();

    MainWindowSettings settings;
    bool taskbarShown = false, visible = false, tabNavigation = false, closed = false;

private:
    int clientW_, clientH_;
};

class HeadlessPlatform : public Platform {
public:
    void initCommonControls() override { commonControlsInitialised = true; }
    int logPixelsY() override { return dpiY; }
    void infoBox(const std::string& caption, const std::string& text) override {
        infoBoxes.push_back({caption, text});
    }
    void errorBox(const std::string& caption, const std::string& text) override {
        errorBoxes.push_back({caption, text});
    }

    std::unique_ptr<MainWindow> createMainWindow(const MainWindowSettings& settings) override;
    std::unique_ptr<EditBox> createEditBox(MainWindow& parent, const ControlSettings& settings) override;
    std::unique_ptr<PushButton> createPushButton(MainWindow& parent, const ControlSettings& settings) override;
    std::unique_ptr<EditorWindow> createEditorWindow(MainWindow& parent, const ControlSettings& settings,
                                                     EditorWindowClient& client) override;
    void runMessageLoop() override {}

    bool runFileDialog(FileDialogRequest& request) override;

    bool clipboardOpen(void* owner) override;
    void clipboardEmpty() override;
    bool clipboardSetText(const std::string& text) override;
    void clipboardClose() override;
    void readClipboardText(const std::function<void(std::string_view)>& read) override {
        clipboardCalls.push_back("read");
        read(clipboardBusy ? std::string_view() : std::string_view(clipboard));
    }

    int startProgram(const ProgramStart& start) override {
        started.push_back(start);
        return start.programPath.empty() ? 2 : startResult;
    }
    std::string startFolder() override { return startFolderPath; }

    FileSystem& fileSystem() override { return disk; }

    struct Box {
        std::string caption, text;
    };

    // Settings a test may change.
    int dpiY = 96;
    int clientW = 488, clientH = 569;
    int startResult = 33;
    std::string startFolderPath = "C:\\Start";
    void* clipboardOwner = nullptr;  // the owner window of the last open
    bool clipboardBusy = false;  // another program holds the clipboard open

    // The dialog: the test answers each request; without an answer the user cancels.
    std::function<bool(FileDialogRequest&)> answerDialog;

    // The in-memory file system, and short names for what tests set most.
    HeadlessFileSystem disk;
    std::map<std::string, std::string>& files = disk.files;
    std::set<std::string>& folders = disk.folders;
    std::map<std::string, std::string>& unreadable = disk.unreadable;  // path -> reason
    std::map<std::string, std::string>& unwritable = disk.unwritable;  // path -> reason

    // What happened.
    bool commonControlsInitialised = false;
    std::vector<Box> infoBoxes, errorBoxes;
    std::vector<FileDialogRequest> dialogRequests;
    std::vector<std::string> clipboardCalls;
    std::string clipboard;
    bool clipboardHasText = false;
    std::vector<ProgramStart> started;

    // The controls, in creation order.
    HeadlessMainWindow* mainWindow = nullptr;
    std::vector<HeadlessEditBox*> editBoxes;
    std::vector<HeadlessPushButton*> buttons;
    HeadlessEditorWindow* editorWindow = nullptr;

    HeadlessEditBox* editById(int id) const;
    HeadlessPushButton* buttonByText(const std::string& caption) const;

private:
    bool clipboardIsOpen_ = false;
};

}  // namespace vantrel::platform::headless
