// The main window and its child controls on Win32, and the message loop that drives them.
#pragma once

#include <windows.h>

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "platform/platform.h"
#include "platform/win32/scoped_handle.h"

namespace vantrel::platform::win32 {

// A GDI font for a font description at a vertical DPI.
ScopedFont makeFont(const TFontRec& rec, int dpiY);

// The main window. Child controls register themselves so that WM_COMMAND and the colour messages
// reach them.
class Win32MainWindow : public MainWindow {
public:
    struct Child {
        std::function<void(int code)> command;
        HBRUSH brush = nullptr;
        COLORREF background = 0;
        COLORREF textColor = 0;
    };

    Win32MainWindow(HINSTANCE instance, const MainWindowSettings& settings, int dpiY);
    ~Win32MainWindow() override;

    void* nativeHandle() const override { return handle_; }
    HWND handle() const { return handle_; }
    int clientWidth() const override;
    int clientHeight() const override;
    // The main window is its own taskbar entry: an unowned window that is no tool window.
    void showTaskbarEntry() override {}
    void show() override;
    void enableTabNavigation() override { tabNavigation_ = true; }
    bool tabNavigation() const { return tabNavigation_; }

    void addChild(int id, Child child) { children_[id] = std::move(child); }
    void removeChild(int id) { children_.erase(id); }

private:
    static LRESULT CALLBACK procedure(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
    LRESULT handle(UINT msg, WPARAM wp, LPARAM lp);
    LRESULT onCommand(WPARAM wp, LPARAM lp);
    LRESULT onCtlColor(UINT msg, WPARAM wp, LPARAM lp);
    LRESULT onActivate(WPARAM wp, LPARAM lp);

    ScopedIcon bigIcon_, smallIcon_;  // outlive the window, which shows them
    HWND handle_ = nullptr;
    ScopedFont font_;
    bool tabNavigation_ = false;
    HWND focusBeforeDeactivation_ = nullptr;
    std::map<int, Child> children_;
};

// The windows facility: the main window and its controls, the editor's window, the message loop,
// message boxes, the screen's DPI and the common controls.
class Win32Windows : public Windows {
public:
    explicit Win32Windows(HINSTANCE instance) : instance_(instance) {}

    void initCommonControls() override;
    int logPixelsY() override;
    void infoBox(const std::string& caption, const std::string& text) override;
    void errorBox(const std::string& caption, const std::string& text) override;

    std::unique_ptr<MainWindow> createMainWindow(const MainWindowSettings& settings) override;
    std::unique_ptr<EditBox> createEditBox(MainWindow& parent, const ControlSettings& settings) override;
    std::unique_ptr<PushButton> createPushButton(MainWindow& parent, const ControlSettings& settings) override;
    std::unique_ptr<EditorWindow> createEditorWindow(MainWindow& parent, const ControlSettings& settings,
                                                     EditorWindowClient& client) override;
    // Runs until WM_QUIT, with the main window's Tab navigation once it has asked for it.
    void runMessageLoop() override;

    HWND mainHandle() const { return main_ ? main_->handle() : nullptr; }

private:
    HINSTANCE instance_;
    Win32MainWindow* main_ = nullptr;
};

}  // namespace vantrel::platform::win32
