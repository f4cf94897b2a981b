// The editor's window: turns window messages into the editor's reports and its requests into GDI and
// user32 calls. It decides nothing; the portable controller does.
#include "platform/win32/editor_window_win32.h"

#include <windowsx.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "platform/win32/color.h"
#include "platform/win32/scoped_handle.h"

namespace vantrel::platform::win32 {

namespace {

const char kMemoClass[] = "VantrelMemo";
// Pixels between the left border and the first character, so that the caret never covers it.
constexpr int kTextLeft = 3;
constexpr int kCaretWidth = 2;
constexpr UINT_PTR kIdleTimer = 1;
constexpr UINT_PTR kPopupTimer = 2;

unsigned keyMods() {
    unsigned m = 0;
    if (GetKeyState(VK_SHIFT) & 0x8000) m |= kModShift;
    if (GetKeyState(VK_CONTROL) & 0x8000) m |= kModCtrl;
    if (GetKeyState(VK_MENU) & 0x8000) m |= kModAlt;
    return m;
}

// The drawing surface on a (memory) device context, in cells of the editor font.
class GdiSurface : public DrawSurface {
public:
    GdiSurface(HDC dc, int cellW, int cellH, const std::array<ScopedFont, 16>& fonts)
        : dc_(dc), cw_(cellW), ch_(cellH), fonts_(fonts) {
        SetBkMode(dc_, OPAQUE);
    }
    void fillCells(int col, int row, int cols, int rows, std::uint32_t color) override {
        RECT r{col * cw_, row * ch_, (col + cols) * cw_, (row + rows) * ch_};
        ScopedBrush b(CreateSolidBrush(toColorRef(color)));
        FillRect(dc_, &r, b.get());
    }
    void textRun(int col, int row, std::string_view text, std::uint32_t fg, std::uint32_t bg,
                 std::uint8_t style) override {
        if (text.empty()) return;
        SelectObject(dc_, fonts_[style & 15].get());
        SetTextColor(dc_, toColorRef(fg));
        SetBkColor(dc_, toColorRef(bg));
        dx_.assign(text.size(), cw_);  // every byte one cell, whatever the glyph's own width
        RECT r{col * cw_, row * ch_, (col + static_cast<int>(text.size())) * cw_, (row + 1) * ch_};
        ExtTextOutA(dc_, r.left, r.top, ETO_OPAQUE | ETO_CLIPPED, &r, text.data(), static_cast<UINT>(text.size()),
                    dx_.data());
    }
    void marginMark(int col, int row, bool zigzag, std::uint32_t color) override {
        ScopedPen pen(CreatePen(PS_SOLID, 1, toColorRef(color)));
        SelectIn selected(dc_, pen.get());
        int x = col * cw_, y = row * ch_;
        if (!zigzag) {
            MoveToEx(dc_, x, y, nullptr);
            LineTo(dc_, x, y + ch_);
        } else {
            // A small zig-zag across the row: the line's text runs past the margin.
            POINT pts[5] = {{x, y}, {x + 2, y + ch_ / 4}, {x - 2, y + ch_ * 3 / 4 - ch_ / 4}, {x + 2, y + ch_ * 3 / 4},
                            {x, y + ch_}};
            Polyline(dc_, pts, 5);
        }
    }

private:
    HDC dc_;
    int cw_, ch_;
    const std::array<ScopedFont, 16>& fonts_;
    std::vector<int> dx_;
};

class Win32EditorWindow : public EditorWindow {
public:
    Win32EditorWindow(HWND parent, const ControlSettings& settings, EditorWindowClient& client, HINSTANCE instance, int dpiY)
        : client_(client), settings_(settings), instance_(instance) {
        registerClass(instance);
        createFonts(settings.font, dpiY);
        hwnd_ = CreateWindowExA(settings.sunken ? WS_EX_CLIENTEDGE : 0, kMemoClass, "",
                                WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | WS_HSCROLL | (settings.sunken ? 0 : WS_BORDER),
                                settings.rect.left, settings.rect.top, settings.rect.width, settings.rect.height, parent,
                                reinterpret_cast<HMENU>(static_cast<INT_PTR>(settings.controlId)), instance, this);
        createPopup();
    }
    ~Win32EditorWindow() override {
        if (popup_) DestroyWindow(popup_);
        if (hwnd_) DestroyWindow(hwnd_);
    }

    void focus() override {
        if (hwnd_) SetFocus(hwnd_);
    }
    bool hasFocus() const override { return hwnd_ && GetFocus() == hwnd_; }
    void invalidate() override {
        if (hwnd_) InvalidateRect(hwnd_, nullptr, FALSE);
    }
    int visibleColumns() const override { return std::max<LONG>(0, clientRect().right - kTextLeft) / cellW_; }
    int visibleRows() const override { return clientRect().bottom / cellH_; }
    void setCaret(int col, int row, bool shown) override {
        caretCol_ = col;
        caretRow_ = row;
        caretShown_ = shown;
        placeCaret();
    }
    // Only a bar whose range, page or position changed is set: under Wine each SetScrollInfo redraws its bar
    // at once, some milliseconds a keystroke would otherwise pay for bars that stay as they are.
    void setScrollBars(const ScrollBarState& v, const ScrollBarState& h) override {
        if (!hwnd_) return;
        if (v != vBar_) setBar(SB_VERT, vBar_ = v);
        if (h != hBar_) setBar(SB_HORZ, hBar_ = h);
    }
    void showCompletion(const std::vector<std::string>& items, int selected, int col, int row) override;
    void createPopup();
    void placePopup();
    void hideCompletion() override {
        if (hwnd_) KillTimer(hwnd_, kPopupTimer);
        if (popup_ && popupShown_) ShowWindow(popup_, SW_HIDE);
        popupShown_ = false;
    }
    // Timer messages come only when nothing else waits: the background work never delays input.
    void requestIdle() override {
        if (hwnd_) SetTimer(hwnd_, kIdleTimer, 1, nullptr);
    }
    std::array<unsigned char, 256> lowerCaseTable() const override {
        std::array<unsigned char, 256> t{};
        for (int c = 0; c < 256; ++c) {
            char s[2] = {static_cast<char>(c), 0};
            if (c) CharLowerBuffA(s, 1);  // by the user's locale and code page
            t[static_cast<std::size_t>(c)] = static_cast<unsigned char>(s[0]);
        }
        return t;
    }

private:
    static void registerClass(HINSTANCE instance) {
        WNDCLASSEXA wc{};
        if (GetClassInfoExA(instance, kMemoClass, &wc)) return;
        wc.cbSize = sizeof wc;
        wc.style = CS_DBLCLKS;
        wc.lpfnWndProc = &Win32EditorWindow::proc;
        wc.hInstance = instance;
        wc.hCursor = LoadCursor(nullptr, IDC_IBEAM);
        wc.lpszClassName = kMemoClass;
        RegisterClassExA(&wc);
    }

    void createFonts(const TFontRec& f, int dpiY) {
        for (int s = 0; s < 16; ++s) {
            bool bold = f.bold || (s & kRunBold), italic = f.italic || (s & kRunItalic);
            bool underline = f.underline || (s & kRunUnderline), strike = f.strikeOut || (s & kRunStrikeOut);
            fonts_[static_cast<std::size_t>(s)].reset(
                CreateFontA(fontPixelHeight(f.size, dpiY), 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, italic, underline,
                            strike, f.charset, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                            FIXED_PITCH | FF_MODERN, f.face.c_str()));
        }
        TEXTMETRICA tm{};
        {
            WindowDC dc(nullptr);
            SelectIn font(dc.get(), fonts_[0].get());
            GetTextMetricsA(dc.get(), &tm);
        }
        cellW_ = tm.tmAveCharWidth > 0 ? tm.tmAveCharWidth : 7;
        cellH_ = tm.tmHeight > 0 ? tm.tmHeight : 12;
    }

    RECT clientRect() const {
        RECT r{0, 0, 0, 0};
        if (hwnd_) GetClientRect(hwnd_, &r);
        return r;
    }

    void setBar(int bar, const ScrollBarState& s) {
        SCROLLINFO si{};
        si.cbSize = sizeof si;
        si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL;
        si.nMin = 0;
        si.nMax = s.max;
        si.nPage = static_cast<UINT>(s.page);
        si.nPos = s.pos;
        SetScrollInfo(hwnd_, bar, &si, TRUE);
    }

    void placeCaret() {
        if (!hasCaret_) return;
        // The caret stands in the last pixels before its column: at a line's start, in the strip left of the text.
        SetCaretPos(kTextLeft - kCaretWidth + caretCol_ * cellW_, caretRow_ * cellH_);
        if (caretShown_ != caretVisible_) {
            if (caretShown_)
                ShowCaret(hwnd_);
            else
                HideCaret(hwnd_);
            caretVisible_ = caretShown_;
        }
    }

    void cellAt(LPARAM lp, int& col, int& row) const {
        int x = GET_X_LPARAM(lp) - kTextLeft, y = GET_Y_LPARAM(lp);
        // The caret goes to the nearer edge of the cell; rows are floored (negative too).
        col = (x + cellW_ / 2) >= 0 ? (x + cellW_ / 2) / cellW_ : -((-(x + cellW_ / 2) + cellW_ - 1) / cellW_);
        row = y >= 0 ? y / cellH_ : -((-y + cellH_ - 1) / cellH_);
    }

    static ScrollAction scrollAction(WORD code, bool& known) {
        known = true;
        switch (code) {
            case SB_LINEUP: return ScrollAction::LineUp;
            case SB_LINEDOWN: return ScrollAction::LineDown;
            case SB_PAGEUP: return ScrollAction::PageUp;
            case SB_PAGEDOWN: return ScrollAction::PageDown;
            case SB_THUMBTRACK:
            case SB_THUMBPOSITION: return ScrollAction::Track;
            case SB_TOP: return ScrollAction::Top;
            case SB_BOTTOM: return ScrollAction::Bottom;
            default: known = false; return ScrollAction::LineUp;
        }
    }

    // One handler per message.
    void onPaint() {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd_, &ps);
        RECT rc = clientRect();
        // Drawn into a memory bitmap and copied in one go, so the screen never shows a half paint.
        {
            ScopedMemoryDC mem(CreateCompatibleDC(dc));
            ScopedBitmap bmp(CreateCompatibleBitmap(dc, std::max<LONG>(rc.right, 1), std::max<LONG>(rc.bottom, 1)));
            SelectIn bitmap(mem.get(), bmp.get());
            SelectIn font(mem.get(), fonts_[0].get());
            ScopedBrush background(CreateSolidBrush(toColorRef(settings_.color)));
            FillRect(mem.get(), &rc, background.get());
            // The cells start a few pixels right of the border.
            SetViewportOrgEx(mem.get(), kTextLeft, 0, nullptr);
            {
                GdiSurface surface(mem.get(), cellW_, cellH_, fonts_);
                client_.paint(surface);
            }
            SetViewportOrgEx(mem.get(), 0, 0, nullptr);
            BitBlt(dc, 0, 0, rc.right, rc.bottom, mem.get(), 0, 0, SRCCOPY);
        }
        EndPaint(hwnd_, &ps);
    }
    void onTimer(WPARAM id) {
        if (id == kPopupTimer) {
            KillTimer(hwnd_, kPopupTimer);
            placePopup();
            return;
        }
        if (id != kIdleTimer) return;
        KillTimer(hwnd_, kIdleTimer);
        if (client_.idle()) SetTimer(hwnd_, kIdleTimer, 1, nullptr);
    }
    void onScroll(int bar, WPARAM wp) {
        bool known = false;
        ScrollAction a = scrollAction(LOWORD(wp), known);
        if (!known) return;
        int pos = 0;
        if (a == ScrollAction::Track) {
            // The 32-bit track position: the 16 bits of the message are too few for huge files.
            SCROLLINFO si{};
            si.cbSize = sizeof si;
            si.fMask = SIF_TRACKPOS;
            GetScrollInfo(hwnd_, bar, &si);
            pos = si.nTrackPos;
        }
        client_.scroll(bar == SB_VERT, a, pos);
    }
    void onSetFocus() {
        CreateCaret(hwnd_, nullptr, kCaretWidth, cellH_);
        hasCaret_ = true;
        caretVisible_ = false;
        placeCaret();
        client_.focusChanged(true);
    }
    void onKillFocus() {
        if (hasCaret_) DestroyCaret();
        hasCaret_ = caretVisible_ = false;
        client_.focusChanged(false);
    }
    void onMouseDown(LPARAM lp, int clicks) {
        SetFocus(hwnd_);
        SetCapture(hwnd_);
        int col, row;
        cellAt(lp, col, row);
        client_.mouseDown(col, row, keyMods(), clicks);
    }

    // The lines as an edit control answers for them; (WPARAM)-1 stands for the caret's line.
    LRESULT onLineQuery(UINT msg, WPARAM wp, LPARAM lp) const {
        const auto arg = static_cast<std::size_t>(wp);
        switch (msg) {
            case EM_GETLINECOUNT: return static_cast<LRESULT>(client_.lineCount());
            case EM_LINEINDEX: {
                const std::size_t at = client_.lineIndex(arg);
                return at == SIZE_MAX ? -1 : static_cast<LRESULT>(at);
            }
            case EM_LINEFROMCHAR: return static_cast<LRESULT>(client_.lineOfChar(arg));
            case EM_LINELENGTH: return static_cast<LRESULT>(client_.lineLength(client_.lineOfChar(arg)));
            case EM_GETLINE: {
                if (!lp) return 0;
                // The buffer's first word holds its size in bytes.
                auto* buf = reinterpret_cast<char*>(lp);
                WORD capacity = 0;
                std::memcpy(&capacity, buf, sizeof capacity);
                return static_cast<LRESULT>(client_.copyLine(arg, buf, capacity));
            }
            default: return 0;
        }
    }

    static LRESULT CALLBACK proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
        if (msg == WM_NCCREATE) {
            auto* self = static_cast<Win32EditorWindow*>(reinterpret_cast<CREATESTRUCTA*>(lp)->lpCreateParams);
            self->hwnd_ = hwnd;
            SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
        }
        auto* self = reinterpret_cast<Win32EditorWindow*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
        if (!self) return DefWindowProcA(hwnd, msg, wp, lp);
        switch (msg) {
            case WM_NCDESTROY:
                SetWindowLongPtrA(hwnd, GWLP_USERDATA, 0);
                self->hwnd_ = nullptr;
                break;
            case WM_GETDLGCODE: return DLGC_WANTALLKEYS | DLGC_WANTCHARS | DLGC_WANTARROWS | DLGC_WANTTAB;
            case WM_ERASEBKGND: return 1;
            case WM_PAINT: self->onPaint(); return 0;
            case WM_SIZE: self->client_.resized(); return 0;
            case WM_SETFOCUS: self->onSetFocus(); return 0;
            case WM_KILLFOCUS: self->onKillFocus(); return 0;
            case WM_KEYDOWN: self->client_.keyDown(static_cast<int>(wp), keyMods()); return 0;
            case WM_CHAR: self->client_.charTyped(static_cast<unsigned char>(wp)); return 0;
            case WM_LBUTTONDOWN: self->onMouseDown(lp, 1); return 0;
            case WM_LBUTTONDBLCLK: self->onMouseDown(lp, 2); return 0;
            case WM_MOUSEMOVE:
                if ((wp & MK_LBUTTON) && GetCapture() == hwnd) {
                    int col, row;
                    self->cellAt(lp, col, row);
                    self->client_.mouseDrag(col, row);
                }
                return 0;
            case WM_LBUTTONUP:
                if (GetCapture() == hwnd) ReleaseCapture();
                return 0;
            case WM_CAPTURECHANGED: self->client_.mouseUp(); return 0;
            case WM_MOUSEWHEEL: self->client_.wheel(GET_WHEEL_DELTA_WPARAM(wp)); return 0;
            case WM_GETFONT: return reinterpret_cast<LRESULT>(self->fonts_[0].get());
            case WM_TIMER: self->onTimer(wp); return 0;
            // Like any edit control, the whole text for outside readers (tests, accessibility tools).
            case WM_GETTEXTLENGTH: return static_cast<LRESULT>(self->client_.textLength());
            case WM_GETTEXT:
                if (!lp) return 0;
                return static_cast<LRESULT>(
                    self->client_.copyText(reinterpret_cast<char*>(lp), static_cast<std::size_t>(wp)));
            case EM_GETLINECOUNT:
            case EM_LINEINDEX:
            case EM_LINEFROMCHAR:
            case EM_LINELENGTH:
            case EM_GETLINE: return self->onLineQuery(msg, wp, lp);
            case WM_VSCROLL: self->onScroll(SB_VERT, wp); return 0;
            case WM_HSCROLL: self->onScroll(SB_HORZ, wp); return 0;
            default: break;
        }
        return DefWindowProcA(hwnd, msg, wp, lp);
    }

    // The pop-up list: a listbox that never takes the focus; a click on an entry takes it.
    static LRESULT CALLBACK popupProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
        auto* self = reinterpret_cast<Win32EditorWindow*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
        if (!self) return DefWindowProcA(hwnd, msg, wp, lp);
        if (msg == WM_MOUSEACTIVATE) return MA_NOACTIVATE;
        LRESULT r = CallWindowProcA(self->popupDefault_, hwnd, msg, wp, lp);
        if (msg == WM_LBUTTONUP) {
            int index = static_cast<int>(SendMessageA(hwnd, LB_GETCURSEL, 0, 0));
            if (index >= 0) self->client_.completionChosen(index);
        }
        return r;
    }

    EditorWindowClient& client_;
    ControlSettings settings_;
    HINSTANCE instance_;
    HWND hwnd_ = nullptr;
    HWND popup_ = nullptr;
    WNDPROC popupDefault_ = nullptr;
    // The list as asked for, placed on the pop-up after the editor's paint; and what the pop-up shows now.
    std::vector<std::string> wanted_, filled_;
    int wantedSelected_ = 0, wantedCol_ = 0, wantedRow_ = 0;
    bool popupShown_ = false;
    RECT popupRect_{};
    std::array<ScopedFont, 16> fonts_{};
    int cellW_ = 7, cellH_ = 12;
    ScrollBarState vBar_{-1, -1, -1}, hBar_{-1, -1, -1};  // as last set; none at first
    int caretCol_ = 0, caretRow_ = 0;
    bool caretShown_ = false, caretVisible_ = false, hasCaret_ = false;
};

// Created hidden with the editor, so the key that first opens the list does not pay for a new top-level window.
void Win32EditorWindow::createPopup() {
    if (!hwnd_) return;
    popup_ = CreateWindowExA(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, "LISTBOX", "",
                             WS_POPUP | WS_BORDER | WS_VSCROLL | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT, 0, 0, 10, 10, hwnd_,
                             nullptr, instance_, nullptr);
    if (!popup_) return;
    SendMessageA(popup_, WM_SETFONT, reinterpret_cast<WPARAM>(fonts_[0].get()), FALSE);
    SetWindowLongPtrA(popup_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    popupDefault_ = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(popup_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Win32EditorWindow::popupProc)));
}

// Under Wine, showing and moving the pop-up costs more than a frame; the key's own change comes first: the list is
// placed from a timer, whose message comes only after the editor's paint.
void Win32EditorWindow::showCompletion(const std::vector<std::string>& items, int selected, int col, int row) {
    if (!hwnd_ || !popup_) return;
    wanted_ = items;
    wantedSelected_ = selected;
    wantedCol_ = col;
    wantedRow_ = row;
    SetTimer(hwnd_, kPopupTimer, 1, nullptr);
}

// Only what changed is sent to the pop-up: its entries, its selection, its place.
void Win32EditorWindow::placePopup() {
    if (!hwnd_ || !popup_) return;
    if (wanted_ != filled_) {
        SendMessageA(popup_, WM_SETREDRAW, FALSE, 0);
        SendMessageA(popup_, LB_RESETCONTENT, 0, 0);
        for (const std::string& s : wanted_) SendMessageA(popup_, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s.c_str()));
        SendMessageA(popup_, LB_SETCURSEL, static_cast<WPARAM>(wantedSelected_), 0);
        SendMessageA(popup_, WM_SETREDRAW, TRUE, 0);
        InvalidateRect(popup_, nullptr, TRUE);
        filled_ = wanted_;
    } else if (SendMessageA(popup_, LB_GETCURSEL, 0, 0) != wantedSelected_) {
        SendMessageA(popup_, LB_SETCURSEL, static_cast<WPARAM>(wantedSelected_), 0);
    }
    std::size_t longest = 0;
    for (const std::string& s : wanted_) longest = std::max(longest, s.size());
    int shown = static_cast<int>(std::min<std::size_t>(wanted_.size(), 8));
    POINT at{kTextLeft + wantedCol_ * cellW_, (wantedRow_ + 1) * cellH_};
    ClientToScreen(hwnd_, &at);
    int w = static_cast<int>(std::min<std::size_t>(longest + 2, 40)) * cellW_ + GetSystemMetrics(SM_CXVSCROLL);
    int h = shown * static_cast<int>(SendMessageA(popup_, LB_GETITEMHEIGHT, 0, 0)) + 2;
    const RECT r{at.x, at.y, at.x + w, at.y + h};
    if (popupShown_ && EqualRect(&r, &popupRect_)) return;
    SetWindowPos(popup_, HWND_TOPMOST, at.x, at.y, w, h,
                 SWP_NOACTIVATE | (popupShown_ ? SWP_NOZORDER : SWP_SHOWWINDOW));
    popupShown_ = true;
    popupRect_ = r;
}

}  // namespace

std::unique_ptr<EditorWindow> createWin32EditorWindow(HWND parent, const ControlSettings& settings,
                                                      EditorWindowClient& client, HINSTANCE instance, int dpiY) {
    return std::make_unique<Win32EditorWindow>(parent, settings, client, instance, dpiY);
}

}  // namespace vantrel::platform::win32
