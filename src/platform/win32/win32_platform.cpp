// The Win32 backend: thin wrappers that turn the seam's requests into Win32 calls and window
// messages into the callbacks the elements set.
#include "platform/win32/win32_platform.h"

#include <commctrl.h>
#include <commdlg.h>

#include <algorithm>
#include <vector>

#include "platform/editor_window.h"
#include "platform/win32/color.h"
#include "platform/win32/editor_window_win32.h"

namespace vantrel::platform::win32 {

namespace {

const char kMainClass[] = "VantrelMainForm";

// A GDI font that lives as long as its owner.
class Font {
public:
    Font(const TFontRec& rec, int dpiY) {
        handle_ = CreateFontA(fontPixelHeight(rec.size, dpiY), 0, 0, 0, rec.bold ? FW_BOLD : FW_NORMAL, rec.italic,
                              rec.underline, rec.strikeOut, rec.charset, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                              DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, rec.face.c_str());
    }
    ~Font() {
        if (handle_) DeleteObject(handle_);
    }
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;
    HFONT get() const { return handle_; }

private:
    HFONT handle_ = nullptr;
};

// A brush that lives as long as its owner (system colours use the shared system brush).
class Brush {
public:
    explicit Brush(std::uint32_t color) {
        if (color & kSystemColor)
            handle_ = GetSysColorBrush(static_cast<int>(color & 0xFF));
        else
            handle_ = owned_ = CreateSolidBrush(toColorRef(color));
    }
    ~Brush() {
        if (owned_) DeleteObject(owned_);
    }
    Brush(const Brush&) = delete;
    Brush& operator=(const Brush&) = delete;
    HBRUSH get() const { return handle_; }

private:
    HBRUSH handle_ = nullptr;
    HBRUSH owned_ = nullptr;
};

// A child control's window, destroyed with its element unless its parent took it first.
class ChildWindow {
public:
    ChildWindow(HWND handle, const ControlSpec& spec, int dpiY) : handle_(handle), font_(spec.font, dpiY), brush_(spec.color) {
        SendMessageA(handle_, WM_SETFONT, reinterpret_cast<WPARAM>(font_.get()), FALSE);
    }
    ~ChildWindow() {
        if (IsWindow(handle_)) DestroyWindow(handle_);
    }
    HWND handle() const { return handle_; }
    HBRUSH brush() const { return brush_.get(); }
    COLORREF textColor() const { return textColor_; }
    void setTextColor(COLORREF c) { textColor_ = c; }

private:
    HWND handle_;
    Font font_;
    Brush brush_;
    COLORREF textColor_ = 0;
};

}  // namespace

// The main window. Child controls register themselves so that WM_COMMAND reaches them.
class Win32MainWindow : public MainWindow {
public:
    struct Child {
        std::function<void(int code)> command;
        HBRUSH brush = nullptr;
        COLORREF background = 0;
        COLORREF textColor = 0;
    };

    Win32MainWindow(HINSTANCE instance, const MainWindowSpec& spec, int dpiY) : font_(spec.control.font, dpiY) {
        WNDCLASSEXA wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = &Win32MainWindow::procedure;
        wc.hInstance = instance;
        wc.lpszClassName = kMainClass;
        wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
        wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
        wc.hIcon = static_cast<HICON>(LoadImageA(instance, spec.iconResource.c_str(), IMAGE_ICON, 32, 32, 0));
        wc.hIconSm = static_cast<HICON>(LoadImageA(instance, spec.iconResource.c_str(), IMAGE_ICON, 16, 16, 0));
        RegisterClassExA(&wc);
        const Rect& r = spec.control.rect;
        handle_ = CreateWindowExA(WS_EX_APPWINDOW, kMainClass, spec.control.text.c_str(),
                                  WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN, r.left, r.top, r.width,
                                  r.height, nullptr, nullptr, instance, this);
        if (wc.hIcon) SendMessageA(handle_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(wc.hIcon));
        if (wc.hIconSm) SendMessageA(handle_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(wc.hIconSm));
        SendMessageA(handle_, WM_SETFONT, reinterpret_cast<WPARAM>(font_.get()), FALSE);
    }
    ~Win32MainWindow() override {
        if (IsWindow(handle_)) DestroyWindow(handle_);
    }

    void* nativeHandle() const override { return handle_; }
    HWND handle() const { return handle_; }
    int clientWidth() const override {
        RECT rc;
        GetClientRect(handle_, &rc);
        return rc.right - rc.left;
    }
    int clientHeight() const override {
        RECT rc;
        GetClientRect(handle_, &rc);
        return rc.bottom - rc.top;
    }
    // The main window is its own taskbar entry: an unowned window that is no tool window.
    void showTaskbarEntry() override {}
    void show() override {
        ShowWindow(handle_, SW_SHOWNORMAL);
        UpdateWindow(handle_);
        if (HWND first = GetNextDlgTabItem(handle_, nullptr, FALSE)) SetFocus(first);
    }
    void enableTabNavigation() override { tabNavigation_ = true; }
    bool tabNavigation() const { return tabNavigation_; }

    void addChild(int id, Child child) { children_[id] = std::move(child); }
    void removeChild(int id) { children_.erase(id); }

private:
    static LRESULT CALLBACK procedure(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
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

    LRESULT handle(UINT msg, WPARAM wp, LPARAM lp) {
        switch (msg) {
            case WM_COMMAND: return onCommand(wp, lp);
            case WM_CTLCOLOREDIT:
            case WM_CTLCOLORBTN:
            case WM_CTLCOLORSTATIC: return onCtlColor(msg, wp, lp);
            case WM_SYSCOMMAND:
                // The frame is fixed: no maximize and no resizing, whatever asks for them.
                if ((wp & 0xFFF0) == SC_MAXIMIZE || (wp & 0xFFF0) == SC_SIZE) return 0;
                break;
            case WM_ACTIVATE:
                if (LOWORD(wp) == WA_INACTIVE) {
                    HWND f = GetFocus();
                    if (f && IsChild(handle_, f)) focusBeforeDeactivation_ = f;
                } else if (focusBeforeDeactivation_ && IsWindow(focusBeforeDeactivation_)) {
                    SetFocus(focusBeforeDeactivation_);
                    return 0;
                }
                break;
            case WM_CLOSE:
                if (!onCloseRequest || onCloseRequest()) DestroyWindow(handle_);
                return 0;
            case WM_DESTROY: PostQuitMessage(0); return 0;
            case WM_ENDSESSION:
                // Shut-down or log-off: the process ends at once, without the close sequence.
                if (wp) ExitProcess(0);
                return 0;
            default: break;
        }
        return DefWindowProcA(handle_, msg, wp, lp);
    }

    LRESULT onCommand(WPARAM wp, LPARAM lp) {
        // A command without a control window (Enter or Esc through the dialog navigation, a
        // menu or an accelerator) is no control's business: Enter presses no button.
        if (lp == 0) return 0;
        auto it = children_.find(LOWORD(wp));
        if (it != children_.end() && it->second.command) it->second.command(HIWORD(wp));
        return 0;
    }

    LRESULT onCtlColor(UINT msg, WPARAM wp, LPARAM lp) {
        HDC dc = reinterpret_cast<HDC>(wp);
        auto it = children_.find(GetDlgCtrlID(reinterpret_cast<HWND>(lp)));
        if (it == children_.end() || !it->second.brush) return DefWindowProcA(handle_, msg, wp, lp);
        SetTextColor(dc, it->second.textColor);
        SetBkColor(dc, it->second.background);
        return reinterpret_cast<LRESULT>(it->second.brush);
    }

    HWND handle_ = nullptr;
    Font font_;
    bool tabNavigation_ = false;
    HWND focusBeforeDeactivation_ = nullptr;
    std::map<int, Child> children_;
};

namespace {

// A child control of the main window: its window, font and brush, and its entry in the main
// window's table of commands, which it leaves again when it goes.
class Control {
public:
    Control(Win32MainWindow& parent, HINSTANCE instance, const char* windowClass, DWORD styles, const ControlSpec& spec,
            int dpiY, std::function<void(int)> command)
        : parent_(parent),
          id_(spec.controlId),
          window_(CreateWindowExA(spec.sunken ? WS_EX_CLIENTEDGE : 0, windowClass, spec.text.c_str(),
                                  WS_CHILD | WS_VISIBLE | WS_TABSTOP | styles | (spec.sunken ? 0 : WS_BORDER),
                                  spec.rect.left, spec.rect.top, spec.rect.width, spec.rect.height, parent.handle(),
                                  reinterpret_cast<HMENU>(static_cast<INT_PTR>(spec.controlId)), instance, nullptr),
                  spec, dpiY) {
        Win32MainWindow::Child child;
        child.brush = window_.brush();
        child.background = toColorRef(spec.color);
        child.textColor = toColorRef(spec.font.color);
        child.command = std::move(command);
        parent_.addChild(id_, std::move(child));
    }
    ~Control() { parent_.removeChild(id_); }
    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;
    HWND handle() const { return window_.handle(); }

private:
    Win32MainWindow& parent_;
    int id_;
    ChildWindow window_;
};

class Win32EditBox : public EditBox {
public:
    Win32EditBox(Win32MainWindow& parent, HINSTANCE instance, const ControlSpec& spec, int dpiY)
        : control_(parent, instance, "Edit", ES_LEFT | ES_AUTOHSCROLL, spec, dpiY, [this](int code) {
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
    int caretIndex() const override {
        DWORD start = 0, end = 0;
        SendMessageA(control_.handle(), EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
        return static_cast<int>(start);
    }
    void setCaretIndex(int index) override { SendMessageA(control_.handle(), EM_SETSEL, index, index); }

private:
    Control control_;
};

class Win32PushButton : public PushButton {
public:
    Win32PushButton(Win32MainWindow& parent, HINSTANCE instance, const ControlSpec& spec, int dpiY)
        : control_(parent, instance, "Button", BS_PUSHBUTTON | BS_MULTILINE, spec, dpiY, [this](int code) {
              if (code == BN_CLICKED && onClick) onClick();
          }) {}

private:
    Control control_;
};

std::string trimReason(std::string s) {
    while (!s.empty() && (s.back() == '\r' || s.back() == '\n' || s.back() == ' ')) s.pop_back();
    return s;
}

// A kernel handle closed with its owner.
class Handle {
public:
    explicit Handle(HANDLE h = INVALID_HANDLE_VALUE) : h_(h) {}
    ~Handle() { close(); }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    HANDLE get() const { return h_; }
    bool valid() const { return h_ != INVALID_HANDLE_VALUE && h_ != nullptr; }
    bool close() {
        bool ok = true;
        if (valid()) ok = CloseHandle(h_) != 0;
        h_ = INVALID_HANDLE_VALUE;
        return ok;
    }

private:
    HANDLE h_;
};

bool isMissingError(DWORD e) {
    return e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND || e == ERROR_INVALID_NAME ||
           e == ERROR_BAD_NETPATH || e == ERROR_INVALID_DRIVE || e == ERROR_BAD_PATHNAME ||
           e == ERROR_DIRECTORY;
}

std::string folderOf(const std::string& path) {
    const auto cut = path.find_last_of("\\/:");
    if (cut == std::string::npos) return ".";
    if (path[cut] == ':') return path.substr(0, cut + 1) + ".";
    if (cut == 0) return path.substr(0, 1);
    return path.substr(0, cut);
}

bool isPlainFile(const std::string& path) {
    const DWORD a = GetFileAttributesA(path.c_str());
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

std::string systemReason(DWORD error) {
    char* text = nullptr;
    const DWORD n = FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                       FORMAT_MESSAGE_IGNORE_INSERTS,
                                   nullptr, error, 0, reinterpret_cast<LPSTR>(&text), 0, nullptr);
    std::string s = n && text ? trimReason(std::string(text, n)) : "Error " + std::to_string(error) + ".";
    if (text) LocalFree(text);
    return s;
}

Win32Platform::Win32Platform(HINSTANCE instance) : instance_(instance) {
    char buf[MAX_PATH * 2];
    const DWORD n = GetCurrentDirectoryA(sizeof buf, buf);
    if (n > 0 && n < sizeof buf) startFolder_.assign(buf, n);
}

void Win32Platform::initCommonControls() {
    InitCommonControls();
    INITCOMMONCONTROLSEX icc{sizeof(INITCOMMONCONTROLSEX), 0xFF};
    InitCommonControlsEx(&icc);
}

int Win32Platform::logPixelsY() {
    HDC dc = GetDC(nullptr);
    const int dpi = GetDeviceCaps(dc, LOGPIXELSY);
    ReleaseDC(nullptr, dc);
    return dpi > 0 ? dpi : 96;
}

void Win32Platform::infoBox(const std::string& caption, const std::string& text) {
    MessageBoxA(nullptr, text.c_str(), caption.c_str(), MB_OK);
}

void Win32Platform::errorBox(const std::string& caption, const std::string& text) {
    MessageBoxA(mainHandle(), text.c_str(), caption.c_str(), MB_OK | MB_ICONERROR);
}

HWND Win32Platform::mainHandle() const { return main_ ? main_->handle() : nullptr; }

std::unique_ptr<MainWindow> Win32Platform::createMainWindow(const MainWindowSpec& spec) {
    auto w = std::make_unique<Win32MainWindow>(instance_, spec, logPixelsY());
    main_ = w.get();
    return w;
}

std::unique_ptr<EditBox> Win32Platform::createEditBox(MainWindow& parent, const ControlSpec& spec) {
    return std::make_unique<Win32EditBox>(static_cast<Win32MainWindow&>(parent), instance_, spec, logPixelsY());
}

std::unique_ptr<PushButton> Win32Platform::createPushButton(MainWindow& parent, const ControlSpec& spec) {
    return std::make_unique<Win32PushButton>(static_cast<Win32MainWindow&>(parent), instance_, spec, logPixelsY());
}

std::unique_ptr<EditorWindow> Win32Platform::createEditorWindow(MainWindow& parent, const ControlSpec& spec,
                                                                EditorWindowClient& client) {
    HWND parentHandle = static_cast<Win32MainWindow&>(parent).handle();
    return createWin32EditorWindow(parentHandle, spec, client, instance_, logPixelsY());
}

void Win32Platform::runMessageLoop() {
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
        HWND main = mainHandle();
        if (main && main_->tabNavigation() && IsWindow(main) && IsDialogMessageA(main, &msg)) continue;
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

bool Win32Platform::runFileDialog(FileDialogRequest& request) {
    OPENFILENAMEA ofn{};
    ofn.lStructSize = sizeof(OPENFILENAMEA);
    ofn.hwndOwner = static_cast<HWND>(request.owner);
    ofn.hInstance = instance_;
    ofn.lpstrFilter = request.hasFilter ? request.filter.c_str() : nullptr;
    ofn.nFilterIndex = request.filterIndex;
    ofn.lpstrFile = request.file.empty() ? nullptr : request.file.data();
    ofn.nMaxFile = static_cast<DWORD>(request.file.size());
    ofn.lpstrInitialDir = request.initialDir.c_str();
    ofn.lpstrTitle = request.title.c_str();
    ofn.Flags = request.flags;
    ofn.lpstrDefExt = request.defExt.c_str();
    const BOOL ok = request.save ? GetSaveFileNameA(&ofn) : GetOpenFileNameA(&ofn);
    if (ok) request.filterIndex = ofn.nFilterIndex;
    return ok != 0;
}

bool Win32Platform::clipboardOpen() { return OpenClipboard(nullptr) != 0; }

void Win32Platform::clipboardEmpty() { EmptyClipboard(); }

bool Win32Platform::clipboardSetText(const std::string& text) {
    HGLOBAL memory = GlobalAlloc(GMEM_DDESHARE, text.size() + 1);
    if (!memory) return false;
    char* p = static_cast<char*>(GlobalLock(memory));
    if (!p) {
        GlobalFree(memory);
        return false;
    }
    std::copy(text.begin(), text.end(), p);
    p[text.size()] = '\0';
    GlobalUnlock(memory);
    if (!SetClipboardData(CF_TEXT, memory)) {
        GlobalFree(memory);
        return false;
    }
    return true;
}

void Win32Platform::clipboardClose() { CloseClipboard(); }

std::string Win32Platform::clipboardText() {
    std::string text;
    if (!OpenClipboard(mainHandle())) return text;
    if (HANDLE data = GetClipboardData(CF_TEXT)) {
        if (const char* p = static_cast<const char*>(GlobalLock(data))) {
            const SIZE_T size = GlobalSize(data);
            text.assign(p, std::find(p, p + size, '\0'));
            GlobalUnlock(data);
        }
    }
    CloseClipboard();
    return text;
}

int Win32Platform::startProgram(const ProgramStart& start) {
    // The program is taken only from the system's own folders: never from the current folder
    // (which follows the dialogs into downloaded items' folders), the program's folder or PATH.
    if (start.programName.empty() || start.programName.find_first_of("\\/:") != std::string::npos)
        return ERROR_FILE_NOT_FOUND;
    std::string found;
    char folder[MAX_PATH];
    for (UINT (*where)(LPSTR, UINT) : {&GetSystemDirectoryA, &GetWindowsDirectoryA}) {
        const UINT n = where(folder, MAX_PATH);
        if (n == 0 || n >= MAX_PATH) continue;
        std::string candidate = std::string(folder, n) + "\\" + start.programName;
        if (isPlainFile(candidate)) {
            found = std::move(candidate);
            break;
        }
    }
    if (found.empty()) return ERROR_FILE_NOT_FOUND;

    std::vector<char> commandLine(start.commandLine.begin(), start.commandLine.end());
    commandLine.push_back('\0');
    STARTUPINFOA si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESHOWWINDOW;
    si.wShowWindow = static_cast<WORD>(start.show);
    PROCESS_INFORMATION pi{};
    const char* folderArg = start.workingFolder.empty() ? nullptr : start.workingFolder.c_str();
    if (!CreateProcessA(found.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, folderArg, &si, &pi)) {
        const DWORD e = GetLastError();
        return e > 31 || e == 0 ? ERROR_FILE_NOT_FOUND : static_cast<int>(e);
    }
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return 33;
}

FileReadResult Win32Platform::readFile(const std::string& path, std::uint64_t maxBytes) {
    FileReadResult r;
    if (path.empty()) return r;
    const DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD e = GetLastError();
        if (isMissingError(e)) return r;
        r.status = FileReadResult::Status::Failed;
        r.reason = systemReason(e);
        return r;
    }
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return r;
    Handle file(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!file.valid()) {
        const DWORD e = GetLastError();
        if (isMissingError(e)) return r;
        r.status = FileReadResult::Status::Failed;
        r.reason = systemReason(e);
        return r;
    }
    // Devices such as NUL or CON are not files: reading them would give nothing or block.
    if (GetFileType(file.get()) != FILE_TYPE_DISK) return r;
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file.get(), &size)) {
        r.status = FileReadResult::Status::Failed;
        r.reason = systemReason(GetLastError());
        return r;
    }
    if (static_cast<std::uint64_t>(size.QuadPart) > maxBytes) {
        r.status = FileReadResult::Status::TooLarge;
        r.size = static_cast<std::uint64_t>(size.QuadPart);
        return r;
    }
    if (static_cast<unsigned long long>(size.QuadPart) > r.bytes.max_size()) {
        r.status = FileReadResult::Status::Failed;
        r.reason = systemReason(ERROR_NOT_ENOUGH_MEMORY);
        return r;
    }
    try {
        r.bytes.resize(static_cast<std::size_t>(size.QuadPart));
    } catch (const std::bad_alloc&) {
        r.bytes = std::string();
        r.status = FileReadResult::Status::Failed;
        r.reason = systemReason(ERROR_NOT_ENOUGH_MEMORY);
        return r;
    }
    std::size_t done = 0;
    while (done < r.bytes.size()) {
        const DWORD want = static_cast<DWORD>(std::min<std::size_t>(r.bytes.size() - done, 1u << 26));
        DWORD got = 0;
        if (!ReadFile(file.get(), r.bytes.data() + done, want, &got, nullptr)) {
            r.status = FileReadResult::Status::Failed;
            r.reason = systemReason(GetLastError());
            r.bytes = std::string();
            return r;
        }
        if (got == 0) break;  // the file shrank while we read it: keep what it holds now
        done += got;
    }
    r.bytes.resize(done);
    r.status = FileReadResult::Status::Ok;
    return r;
}

FileWriteResult Win32Platform::replaceFileContents(const std::string& path, const std::string& bytes) {
    if (path.empty()) return {false, systemReason(ERROR_INVALID_NAME)};
    const DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) {
        // A read-only file is refused as Windows refuses to open it for writing, also where the
        // file system would let an administrator write it anyway.
        if (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY))
            return {false, systemReason(ERROR_ACCESS_DENIED)};
        // The chosen file must be writable and held by nobody else: open it for writing
        // without sharing, as the save always did, and let go just before the swap.
        // A scanner or indexer may hold the file for a moment: wait a little before calling it taken.
        DWORD error = ERROR_SUCCESS;
        for (int attempt = 0; attempt < 10; ++attempt) {
            Handle probe(
                CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
            error = probe.valid() ? ERROR_SUCCESS : GetLastError();
            if (error != ERROR_SHARING_VIOLATION && error != ERROR_LOCK_VIOLATION) break;
            Sleep(50);
        }
        if (error != ERROR_SUCCESS) return {false, systemReason(error)};
    }

    char temp[MAX_PATH + 16];
    const std::string folder = folderOf(path);
    if (!GetTempFileNameA(folder.c_str(), "vtl", 0, temp)) return {false, systemReason(GetLastError())};
    auto fail = [&temp](DWORD error) {
        DeleteFileA(temp);
        return FileWriteResult{false, systemReason(error)};
    };
    {
        Handle out(CreateFileA(temp, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!out.valid()) return fail(GetLastError());
        std::size_t done = 0;
        while (done < bytes.size()) {
            const DWORD want = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 24));
            DWORD wrote = 0;
            if (!WriteFile(out.get(), bytes.data() + done, want, &wrote, nullptr)) return fail(GetLastError());
            if (wrote == 0) return fail(ERROR_DISK_FULL);
            done += wrote;
        }
        if (!FlushFileBuffers(out.get())) return fail(GetLastError());
        if (!out.close()) return fail(GetLastError());
    }
    if (!MoveFileExA(temp, path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return fail(GetLastError());
    return {true, {}};
}

}  // namespace vantrel::platform::win32
