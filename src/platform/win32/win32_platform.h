// The real backend: windows, controls, common dialogs, clipboard, files and program start, each in a file of its own.
#pragma once

#include <windows.h>

#include <map>
#include <string>

#include "platform/platform.h"
#include "platform/win32/files_win32.h"

namespace vantrel::platform::win32 {

class Win32MainWindow;

class Win32Platform : public Platform {
public:
    explicit Win32Platform(HINSTANCE instance);

    void initCommonControls() override;
    int logPixelsY() override;
    void infoBox(const std::string& caption, const std::string& text) override;
    void errorBox(const std::string& caption, const std::string& text) override;

    std::unique_ptr<MainWindow> createMainWindow(const MainWindowSettings& settings) override;
    std::unique_ptr<EditBox> createEditBox(MainWindow& parent, const ControlSettings& settings) override;
    std::unique_ptr<PushButton> createPushButton(MainWindow& parent, const ControlSettings& settings) override;
    std::unique_ptr<EditorWindow> createEditorWindow(MainWindow& parent, const ControlSettings& settings,
                                                     EditorWindowClient& client) override;
    void runMessageLoop() override;

    bool runFileDialog(FileDialogRequest& request) override;

    bool clipboardOpen(void* owner) override;
    void clipboardEmpty() override;
    bool clipboardSetText(const std::string& text) override;
    void clipboardClose() override;
    void readClipboardText(const std::function<void(std::string_view)>& read) override;

    int startProgram(const ProgramStart& start) override;
    std::string startFolder() override { return startFolder_; }

    FileSystem& fileSystem() override { return files_; }

    HINSTANCE instance() const { return instance_; }

private:
    HWND mainHandle() const;

    HINSTANCE instance_;
    std::string startFolder_;
    Win32MainWindow* main_ = nullptr;
    Win32FileSystem files_;
};

}  // namespace vantrel::platform::win32
