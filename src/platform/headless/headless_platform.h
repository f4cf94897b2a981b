// The platform for tests: in-memory controls, dialogs answered by the test, an in-memory disk, and
// a clipboard, launcher and message box that remember what they got.
#pragma once

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/dialog_buffer.h"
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

struct Box {
    std::string caption, text;
};

// The controls live in memory; message boxes are remembered, never shown.
class HeadlessWindows : public Windows {
public:
    void initCommonControls() override { commonControlsInitialised = true; }
    int logPixelsY() override { return dpiY; }
    void infoBox(const std::string& caption, const std::string& text) override {
        infoBoxes.push_back({caption, text});
    }
    void errorBox(const std::string& caption, const std::string& text) override {
        errorBoxes.push_back({caption, text});
    }
    void failureBox(const std::string& caption, const std::string& text, const Failure& failure) override {
        failures.push_back(failure);
        errorBox(caption, text);
    }

    std::unique_ptr<MainWindow> createMainWindow(const MainWindowSettings& settings) override;
    std::unique_ptr<EditBox> createEditBox(MainWindow& parent, const ControlSettings& settings) override;
    std::unique_ptr<PushButton> createPushButton(MainWindow& parent, const ControlSettings& settings) override;
    std::unique_ptr<EditorWindow> createEditorWindow(MainWindow& parent, const ControlSettings& settings,
                                                     EditorWindowClient& client) override;
    void runMessageLoop() override {}

    HeadlessEditBox* editById(int id) const;
    HeadlessPushButton* buttonByText(const std::string& caption) const;

    // Settings a test may change.
    int dpiY = 96;
    int clientW = 488, clientH = 569;

    // What happened.
    bool commonControlsInitialised = false;
    std::vector<Box> infoBoxes, errorBoxes;
    std::vector<Failure> failures;  // those of the error boxes that were handed over as values too

    // The controls, in creation order.
    HeadlessMainWindow* mainWindow = nullptr;
    std::vector<HeadlessEditBox*> editBoxes;
    std::vector<HeadlessPushButton*> buttons;
    HeadlessEditorWindow* editorWindow = nullptr;
};

// The test answers each request in the bytes the Win32 dialog would write into its buffer (platform/dialog_buffer.h);
// without an answer the user cancels.
class HeadlessDialogs : public Dialogs {
public:
    bool runFileDialog(const FileDialogRequest& request, FileDialogResult& result) override;

    std::function<bool(DialogBuffer&)> answer;
    std::vector<DialogBuffer> requests;  // each request in the Win32 dialog's shape
    const PathStyle* paths = &kWindowsPaths;  // how the answer's folder and names are joined
};

// A clipboard that remembers each call and the text it holds.
class HeadlessClipboard : public Clipboard {
public:
    bool open(void* owner) override;
    void empty() override;
    bool setText(const std::string& text) override;
    void close() override;
    void readText(const std::function<void(std::string_view)>& read) override {
        calls.push_back("read");
        read(busy ? std::string_view() : std::string_view(text));
    }

    void* owner = nullptr;  // the owner window of the last open
    bool busy = false;      // another program holds the clipboard open
    std::vector<std::string> calls;
    std::string text;
    bool hasText = false;

private:
    bool isOpen_ = false;
};

// A launcher that remembers what it was asked to start.
class HeadlessProcesses : public Processes {
public:
    int startProgram(const ProgramStart& start) override {
        started.push_back(start);
        return start.programPath.empty() ? 2 : startResult;
    }
    std::string startFolder() override { return startFolderPath; }
    int openInTextEditor(const DocumentOpen& open) override {
        documents.push_back(open.document);
        return Processes::openInTextEditor(open);
    }

    int startResult = 33;
    std::vector<std::string> documents;  // each document asked to be opened in the text editor
    std::string startFolderPath = "C:\\Start";
    std::vector<ProgramStart> started;
};

// All facilities in one, with short names for what tests set and read most.
class HeadlessPlatform : public Platform {
public:
    HeadlessPlatform() { fileDialogs.paths = &pathStyle; }
    HeadlessPlatform(const HeadlessPlatform&) = delete;
    HeadlessPlatform& operator=(const HeadlessPlatform&) = delete;
    Windows& windows() override { return screen; }
    Dialogs& dialogs() override { return fileDialogs; }
    Clipboard& clipboard() override { return clip; }
    Processes& processes() override { return launcher; }
    FileSystem& fileSystem() override { return disk; }
    PathStyle paths() const override { return pathStyle; }

    PathStyle pathStyle = kWindowsPaths;  // a test of another platform's paths sets it before the schema is built
    HeadlessWindows screen;
    HeadlessDialogs fileDialogs;
    HeadlessClipboard clip;
    HeadlessProcesses launcher;
    HeadlessFileSystem disk;  // in memory

    int& dpiY = screen.dpiY;
    int& clientW = screen.clientW;
    int& clientH = screen.clientH;
    std::vector<Box>& infoBoxes = screen.infoBoxes;
    std::vector<Box>& errorBoxes = screen.errorBoxes;
    std::vector<Failure>& failures = screen.failures;
    bool& commonControlsInitialised = screen.commonControlsInitialised;
    HeadlessMainWindow*& mainWindow = screen.mainWindow;
    std::vector<HeadlessEditBox*>& editBoxes = screen.editBoxes;
    std::vector<HeadlessPushButton*>& buttons = screen.buttons;
    HeadlessEditorWindow*& editorWindow = screen.editorWindow;
    HeadlessEditBox* editById(int id) const { return screen.editById(id); }
    HeadlessPushButton* buttonByText(const std::string& caption) const { return screen.buttonByText(caption); }

    std::function<bool(DialogBuffer&)>& answerDialog = fileDialogs.answer;
    std::vector<DialogBuffer>& dialogRequests = fileDialogs.requests;

    void*& clipboardOwner = clip.owner;
    bool& clipboardBusy = clip.busy;
    std::vector<std::string>& clipboardCalls = clip.calls;
    std::string& clipboardText = clip.text;
    bool& clipboardHasText = clip.hasText;

    int& startResult = launcher.startResult;
    std::string& startFolderPath = launcher.startFolderPath;
    std::vector<ProgramStart>& started = launcher.started;

    std::map<std::string, std::string>& files = disk.files;
    std::set<std::string>& folders = disk.folders;
    std::map<std::string, std::string>& unreadable = disk.unreadable;  // path -> reason
    std::map<std::string, std::string>& unwritable = disk.unwritable;  // path -> reason
};

}  // namespace vantrel::platform::headless
