// The main window and its child controls on Win32, and the message loop that drives them.
#pragma once

#include <windows.h>

#include <functional>
#include <map>
#include <memory>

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

std::unique_ptr<EditBox> createWin32EditBox(Win32MainWindow& parent, HINSTANCE instance,
                                            const ControlSettings& settings, int dpiY);
std::unique_ptr<PushButton> createWin32PushButton(Win32MainWindow& parent, HINSTANCE instance,
                                                  const ControlSettings& settings, int dpiY);

// Runs until WM_QUIT, with the main window's Tab navigation once it has asked for it.
void runWin32MessageLoop(const Win32MainWindow* main);

}  // namespace vantrel::platform::win32
