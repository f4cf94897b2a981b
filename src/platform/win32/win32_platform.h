// The real backend: windows, controls, common dialogs, clipboard, files and program start.
#pragma once

#include <windows.h>

#include <map>
#include <string>

#include "platform/platform.h"

namespace vantrel::platform::win32 {

class Win32MainWindow;

class Win32Platform : public Platform {
public:
    explicit Win32Platform(HINSTANCE instance);

    void initCommonControls() override;
    int logPixelsY() override;
    void infoBox(const std::string& caption, const std::string& text) override;
    void errorBox(const std::string& caption, const std::string& text) override;

    std::unique_ptr<MainWindow> createMainWindow(const MainWindowSpec& spec) override;
    std::unique_ptr<EditBox> createEditBox(MainWindow& parent, const ControlSpec& spec) override;
    std::unique_ptr<PushButton> createPushButton(MainWindow& parent, const ControlSpec& spec) override;
    std::unique_ptr<EditorWindow> createEditorWindow(MainWindow& parent, const ControlSpec& spec,
                                                     EditorWindowClient& client) override;
    void runMessageLoop() override;

    bool runFileDialog(FileDialogRequest& request) override;

    bool clipboardOpen() override;
    void clipboardEmpty() override;
    bool clipboardSetText(const std::string& text) override;
    void clipboardClose() override;
    std::string clipboardText() override;

    int startProgram(const ProgramStart& start) override;
    std::string startFolder() override { return startFolder_; }

    FileReadResult readFile(const std::string& path, std::uint64_t maxBytes) override;
    FileWriteResult replaceFileContents(const std::string& path, const std::string& bytes) override;

    HINSTANCE instance() const { return instance_; }

private:
    HWND mainHandle() const;

    HINSTANCE instance_;
    std::string startFolder_;
    Win32MainWindow* main_ = nullptr;
};

// The system's text for an error code, without the trailing line break.
std::string systemReason(DWORD error);

}  // namespace vantrel::platform::win32
