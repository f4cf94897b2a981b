// The main window, the edit box, the push button and the editor's window on Win32, the message loop,
// message boxes, the DPI and the common controls.
#include "platform/win32/windows_win32.h"

#include <commctrl.h>

#include <algorithm>
#include <string>

#include "platform/editor_window.h"
#include "platform/win32/color.h"
#include "platform/win32/dialogs_win32.h"
#include "platform/win32/editor_window_win32.h"

namespace vantrel::platform::win32 {

namespace {

const char kMainClass[] = "VantrelMainForm";

// A background brush: system colours use the shared system brush, others one of its own.
class Background {
public:
    explicit Background(std::uint32_t color) {
        if (color & kSystemColor)
            brush_ = GetSysColorBrush(static_cast<int>(color & 0xFF));
        else
            brush_ = (owned_ = ScopedBrush(CreateSolidBrush(toColorRef(color)))).get();
    }
    HBRUSH get() const { return brush_; }

private:
    ScopedBrush owned_;
    HBRUSH brush_ = nullptr;
};

// A window destroyed with its owner unless its parent took it first.
struct FreeWindow {
    static HWND invalid() { return nullptr; }
    void operator()(HWND h) const {
        if (IsWindow(h)) DestroyWindow(h);
    }
};
using ScopedWindow = Scoped<HWND, FreeWindow>;

// A child control of the main window: its window, font and brush, and its entry in the main
// window's table of commands, which it leaves again when it goes. Each colour and font role is drawn in the value it
// comes with: the system colour or RGB, the face named.
class Control {
public:
    Control(Win32MainWindow& parent, HINSTANCE instance, const char* windowClass, DWORD styles,
            const ControlSettings& settings, int dpiY, std::function<void(int)> command)
        : parent_(parent), id_(settings.controlId), font_(makeFont(settings.font, dpiY)), brush_(settings.color) {
        const Rect& r = settings.rect;
        window_.reset(CreateWindowExA(settings.sunken ? WS_EX_CLIENTEDGE : 0, windowClass, settings.text.c_str(),
                                      WS_CHILD | WS_VISIBLE | WS_TABSTOP | styles | (settings.sunken ? 0 : WS_BORDER),
                                      r.left, r.top, r.width, r.height, parent.handle(),
                                      reinterpret_cast<HMENU>(static_cast<INT_PTR>(settings.controlId)), instance,
                                      nullptr));
        SendMessageA(window_.get(), WM_SETFONT, reinterpret_cast<WPARAM>(font_.get()), FALSE);
        Win32MainWindow::Child child;
        child.brush = brush_.get();
        child.background = toColorRef(settings.color);
        child.textColor = toColorRef(settings.font.color);
        child.command = std::move(command);
        parent_.addChild(id_, std::move(child));
    }
    ~Control() { parent_.removeChild(id_); }
    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;
    HWND handle() const { return window_.get(); }

private:
    Win32MainWindow& parent_;
    int id_;
    ScopedFont font_;  // outlives the window, which draws with it until it goes
    Background brush_;
    ScopedWindow window_;
};

class Win32EditBox : public EditBox {
public:
    Win32EditBox(Win32MainWindow& parent, HINSTANCE instance, const ControlSettings& settings, int dpiY)
        : control_(parent, instance, "Edit", ES_LEFT | ES_AUTOHSCROLL, settings, dpiY, [this](int code) {
              if (code == EN_CHANGE && onChange) onChange();
          }) {}

    std::string text() const override {
        const int n = GetWindowTextLengthA(control_.handle());
        std::string s(static_cast<std::size_t>(n) + 1, '\0');
        const int got = GetWindowTextA(control_.handle(), s.data(), n + 1);
        s.resize(static_cast<std::size_t>(std::max(got, 0)));
        return s;
    }
    void setText(const std::string& text) override { SetWindowTextA(control_.handle(), text.c_str()); }
    // The caret is the end of the selection that moved last: the start after a selection made backwards,
    // the end otherwise (also after Tab selected the whole text). Only a focused box shows which.
    int caretIndex() const override {
        HWND h = control_.handle();
        DWORD start = 0, end = 0;
        SendMessageA(h, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
        POINT at{};
        if (start != end && GetFocus() == h && GetCaretPos(&at) &&
            LOWORD(SendMessageA(h, EM_CHARFROMPOS, 0, MAKELPARAM(at.x, at.y))) == start)
            return static_cast<int>(start);
        return static_cast<int>(end);
    }
    void setCaretIndex(int index) override { SendMessageA(control_.handle(), EM_SETSEL, index, index); }

private:
    Control control_;
};

class Win32PushButton : public PushButton {
public:
    Win32PushButton(Win32MainWindow& parent, HINSTANCE instance, const ControlSettings& settings, int dpiY)
        : control_(parent, instance, "Button", BS_PUSHBUTTON | BS_MULTILINE, settings, dpiY, [this](int code) {
              if (code == BN_CLICKED && onClick) onClick();
          }) {}

private:
    Control control_;
};

// Enter on a push button: the dialog navigation makes a button that Tab reached the default one and
// would press it. No button here is a default button, so the key goes nowhere; Space still presses.
bool isEnterOnAButton(const MSG& msg) {
    const bool enter = ((msg.message == WM_KEYDOWN || msg.message == WM_KEYUP) && msg.wParam == VK_RETURN) ||
                       (msg.message == WM_CHAR && msg.wParam == '\r');
    if (!enter || !msg.hwnd) return false;
    const LRESULT code = SendMessageA(msg.hwnd, WM_GETDLGCODE, 0, 0);
    return (code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) != 0;
}

}  // namespace

ScopedFont makeFont(const TFontRec& rec, int dpiY) {
    return ScopedFont(CreateFontA(fontPixelHeight(rec.size, dpiY), 0, 0, 0, rec.bold ? FW_BOLD : FW_NORMAL, rec.italic,
                                  rec.underline, rec.strikeOut, rec.charset, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                                  DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, rec.face.c_str()));
}

Win32MainWindow::Win32MainWindow(HINSTANCE instance, const MainWindowSettings& settings, int dpiY)
    : font_(makeFont(settings.control.font, dpiY)) {
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = &Win32MainWindow::procedure;
    wc.hInstance = instance;
    wc.lpszClassName = kMainClass;
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    bigIcon_.reset(static_cast<HICON>(LoadImageA(instance, settings.iconResource.c_str(), IMAGE_ICON, 32, 32, 0)));
    smallIcon_.reset(static_cast<HICON>(LoadImageA(instance, settings.iconResource.c_str(), IMAGE_ICON, 16, 16, 0)));
    wc.hIcon = bigIcon_.get();
    wc.hIconSm = smallIcon_.get();
    RegisterClassExA(&wc);
    const Rect& r = settings.control.rect;
    handle_ = CreateWindowExA(WS_EX_APPWINDOW, kMainClass, settings.control.text.c_str(),
                              WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN, r.left, r.top, r.width,
                              r.height, nullptr, nullptr, instance, this);
    if (wc.hIcon) SendMessageA(handle_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(wc.hIcon));
    if (wc.hIconSm) SendMessageA(handle_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(wc.hIconSm));
    SendMessageA(handle_, WM_SETFONT, reinterpret_cast<WPARAM>(font_.get()), FALSE);
}

Win32MainWindow::~Win32MainWindow() {
    if (IsWindow(handle_)) DestroyWindow(handle_);
}

int Win32MainWindow::clientWidth() const {
    RECT rc;
    GetClientRect(handle_, &rc);
    return rc.right - rc.left;
}

int Win32MainWindow::clientHeight() const {
    RECT rc;
    GetClientRect(handle_, &rc);
    return rc.bottom - rc.top;
}

void Win32MainWindow::show() {
    ShowWindow(handle_, SW_SHOWNORMAL);
    UpdateWindow(handle_);
    if (HWND first = GetNextDlgTabItem(handle_, nullptr, FALSE)) SetFocus(first);
}

LRESULT CALLBACK Win32MainWindow::procedure(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    Win32MainWindow* self;
    if (msg == WM_NCCREATE) {
        self = static_cast<Win32MainWindow*>(reinterpret_cast<CREATESTRUCTA*>(lp)->lpCreateParams);
        SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
        self->handle_ = hwnd;
    } else {
        self = reinterpret_cast<Win32MainWindow*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    }
    if (!self) return DefWindowProcA(hwnd, msg, wp, lp);
    return self->handle(msg, wp, lp);
}

LRESULT Win32MainWindow::handle(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
        case WM_COMMAND:
            return onCommand(wp, lp);
        case WM_CTLCOLOREDIT:
        case WM_CTLCOLORBTN:
        case WM_CTLCOLORSTATIC:
            return onCtlColor(msg, wp, lp);
        case WM_SYSCOMMAND:
            // The frame is fixed: no maximize and no resizing, whatever asks for them.
            if ((wp & 0xFFF0) == SC_MAXIMIZE || (wp & 0xFFF0) == SC_SIZE) return 0;
            break;
        case WM_ACTIVATE:
            return onActivate(wp, lp);
        case WM_CLOSE:
            if (!onCloseRequest || onCloseRequest()) DestroyWindow(handle_);
            return 0;
        case WM_DESTROY:
            PostQuitMessage(0);
            return 0;
        case WM_ENDSESSION:
            // Shut-down or log-off: the process ends at once, without the close sequence.
            if (wp) ExitProcess(0);
            return 0;
        default:
            break;
    }
    return DefWindowProcA(handle_, msg, wp, lp);
}

// The focus comes back to the control that had it when the window was left.
LRESULT Win32MainWindow::onActivate(WPARAM wp, LPARAM lp) {
    if (LOWORD(wp) == WA_INACTIVE) {
        HWND f = GetFocus();
        if (f && IsChild(handle_, f)) focusBeforeDeactivation_ = f;
    } else if (focusBeforeDeactivation_ && IsWindow(focusBeforeDeactivation_)) {
        SetFocus(focusBeforeDeactivation_);
        return 0;
    }
    return DefWindowProcA(handle_, WM_ACTIVATE, wp, lp);
}

LRESULT Win32MainWindow::onCommand(WPARAM wp, LPARAM lp) {
    // A command without a control window (Enter or Esc through the dialog navigation, a
    // menu or an accelerator) is no control's business: Enter presses no button.
    if (lp == 0) return 0;
    // While one of our dialogs or message boxes is open the window is disabled: a click that reaches a
    // button then (posted by another program) must not start a second road inside the first.
    if (HIWORD(wp) == BN_CLICKED && !IsWindowEnabled(handle_)) return 0;
    auto it = children_.find(LOWORD(wp));
    if (it != children_.end() && it->second.command) it->second.command(HIWORD(wp));
    return 0;
}

LRESULT Win32MainWindow::onCtlColor(UINT msg, WPARAM wp, LPARAM lp) {
    HDC dc = reinterpret_cast<HDC>(wp);
    auto it = children_.find(GetDlgCtrlID(reinterpret_cast<HWND>(lp)));
    if (it == children_.end() || !it->second.brush) return DefWindowProcA(handle_, msg, wp, lp);
    SetTextColor(dc, it->second.textColor);
    SetBkColor(dc, it->second.background);
    return reinterpret_cast<LRESULT>(it->second.brush);
}

void Win32Windows::initCommonControls() {
    InitCommonControls();
    INITCOMMONCONTROLSEX icc{sizeof(INITCOMMONCONTROLSEX), 0xFF};
    InitCommonControlsEx(&icc);
}

int Win32Windows::logPixelsY() {
    WindowDC screen(nullptr);
    const int dpi = GetDeviceCaps(screen.get(), LOGPIXELSY);
    return dpi > 0 ? dpi : 96;
}

void Win32Windows::infoBox(const std::string& caption, const std::string& text) {
    showMessage(nullptr, caption, text, false);
}

void Win32Windows::errorBox(const std::string& caption, const std::string& text) {
    showMessage(mainHandle(), caption, text, true);
}

std::unique_ptr<MainWindow> Win32Windows::createMainWindow(const MainWindowSettings& settings) {
    auto w = std::make_unique<Win32MainWindow>(instance_, settings, logPixelsY());
    main_ = w.get();
    return w;
}

std::unique_ptr<EditBox> Win32Windows::createEditBox(MainWindow& parent, const ControlSettings& settings) {
    return std::make_unique<Win32EditBox>(static_cast<Win32MainWindow&>(parent), instance_, settings, logPixelsY());
}

std::unique_ptr<PushButton> Win32Windows::createPushButton(MainWindow& parent, const ControlSettings& settings) {
    return std::make_unique<Win32PushButton>(static_cast<Win32MainWindow&>(parent), instance_, settings, logPixelsY());
}

std::unique_ptr<EditorWindow> Win32Windows::createEditorWindow(MainWindow& parent, const ControlSettings& settings,
                                                               EditorWindowClient& client) {
    HWND parentHandle = static_cast<Win32MainWindow&>(parent).handle();
    return createWin32EditorWindow(parentHandle, settings, client, instance_, logPixelsY());
}

void Win32Windows::runMessageLoop() {
    const Win32MainWindow* main = main_;
    MSG msg;
    // Only WM_QUIT ends the loop: a failed fetch (-1, which a huge text sent in from another process
    // can cause) is no reason to end the program and lose the editor's text.
    for (BOOL got; (got = GetMessageA(&msg, nullptr, 0, 0)) != 0;) {
        if (got == -1) continue;
        if (isEnterOnAButton(msg)) continue;
        HWND window = main ? main->handle() : nullptr;
        if (window && main->tabNavigation() && IsWindow(window) && IsDialogMessageA(window, &msg)) continue;
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

}  // namespace vantrel::platform::win32
