/*
 * Watches another process's windows from the calling side and turns what it finds into yes/no
 * answers, pixel counts and handles. Waiting is built on one polling loop that takes a condition,
 * and the other functions serve as the probes inside such conditions. Probes that send a message
 * do so with a timeout, while the pixel probes copy from the screen and send the window nothing.
 * No state is kept between calls, so a caller that wants to see a change takes a picture or caret
 * position before its action and compares afterwards.
 */
#include "screen.h"

#include <algorithm>
#include <cstring>

#include "driver.h"

namespace winbench {

// The condition is tested before the clock, so it runs at least once even with a zero bound. The
// bound does not interrupt a running condition: one that blocks for a second can overrun the end
// by that second.
bool pollUntil(const std::function<bool()>& done, Millis bound) {
    const auto end = Clock::now() + bound;
    for (;;) {
        if (done()) return true;
        if (Clock::now() >= end) return false;
        Sleep(1);
    }
}

// *tookMs is written on failure too, and then holds the time spent waiting.
bool answers(HWND w, Millis bound, double* tookMs) {
    const auto t0 = Clock::now();
    DWORD_PTR ignored = 0;
    const bool ok = SendMessageTimeoutA(w, WM_NULL, 0, 0, SMTO_NORMAL, static_cast<UINT>(bound.count()), &ignored) != 0;
    if (tookMs) *tookMs = msSince(t0);
    return ok;
}

std::optional<std::string> boxText(HWND w, Millis bound) {
    char buf[1024] = {};
    DWORD_PTR copied = 0;
    if (!SendMessageTimeoutA(w, WM_GETTEXT, sizeof buf, reinterpret_cast<LPARAM>(buf), SMTO_NORMAL,
                             static_cast<UINT>(bound.count()), &copied))
        return std::nullopt;
    // Text beyond 1023 characters is cut off. An empty control gives an empty string, which stays
    // distinct from the nullopt of a timeout.
    return std::string(buf, std::min<std::size_t>(copied, sizeof buf - 1));
}

std::size_t darkPixels(const Picture& p) {
    std::size_t dark = 0;
    for (int y = 0; y < p.height; ++y)
        for (int x = 4; x < p.width; ++x) {
            const std::uint32_t c = p.pixels[static_cast<std::size_t>(y) * p.width + x];
            // Green counts twice, so the sum is four times a weighted mean, and dark means a mean
            // below 96: grey 95 gives 380 < 384 and counts, grey 96 gives 384 and does not.
            dark += (c & 0xFF) + 2 * ((c >> 8) & 0xFF) + ((c >> 16) & 0xFF) < 4 * 96;
        }
    return dark;
}

std::size_t differingPixels(const Picture& a, const Picture& b) {
    // Pictures of different sizes count as wholly different, which also keeps the loop below
    // within both pixel arrays.
    if (a.width != b.width || a.height != b.height) return a.pixels.size() + b.pixels.size();
    std::size_t n = 0;
    for (std::size_t i = 0; i < a.pixels.size(); ++i) n += a.pixels[i] != b.pixels[i];
    return n;
}

Picture captureRect(HWND w, RECT r) {
    RECT client{};
    GetClientRect(w, &client);
    r.left = std::max(r.left, 0L);
    r.top = std::max(r.top, 0L);
    r.right = std::min(r.right, client.right);
    r.bottom = std::min(r.bottom, client.bottom);
    Picture p;
    p.width = r.right - r.left;
    p.height = r.bottom - r.top;
    if (p.width <= 0 || p.height <= 0) return p;
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = p.width;
    bi.bmiHeader.biHeight = -p.height;  // top-down
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    // From the screen (the X display under Wine) at the window's place, as a user sees it.
    POINT origin{r.left, r.top};
    ClientToScreen(w, &origin);
    HDC screen = GetDC(nullptr);
    HDC mem = CreateCompatibleDC(screen);
    void* bits = nullptr;
    HBITMAP bmp = CreateDIBSection(mem, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(mem, bmp);
    BitBlt(mem, 0, 0, p.width, p.height, screen, origin.x, origin.y, SRCCOPY);
    // GDI may batch the blit; it has to be finished before the bitmap's memory is read directly.
    GdiFlush();
    const auto* src = static_cast<const std::uint32_t*>(bits);
    p.pixels.assign(src, src + static_cast<std::size_t>(p.width) * p.height);
    // The top byte carries no colour, so it is cleared to keep it out of pixel comparisons.
    for (std::uint32_t& px : p.pixels) px &= 0x00FFFFFF;
    // The bitmap must be out of the device context before it can be deleted.
    SelectObject(mem, old);
    DeleteObject(bmp);
    DeleteDC(mem);
    ReleaseDC(nullptr, screen);
    return p;
}

bool settled(HWND w, Millis bound) { return !GetUpdateRect(w, nullptr, FALSE) && answers(GetAncestor(w, GA_ROOT), bound); }

std::optional<RECT> caretRect(HWND w) {
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    if (!GetGUIThreadInfo(GetWindowThreadProcessId(w, nullptr), &info) || info.hwndCaret != w) return std::nullopt;
    return info.rcCaret;
}

HWND findTopWindow(DWORD pid, const char* cls, const std::string& caption, HWND owner) {
    struct Ctx {
        DWORD pid;
        const char* cls;
        const std::string& caption;
        HWND owner, found;
    } ctx{pid, cls, caption, owner, nullptr};
    EnumWindows(
        [](HWND w, LPARAM p) -> BOOL {
            auto& c = *reinterpret_cast<Ctx*>(p);
            DWORD owner = 0;
            GetWindowThreadProcessId(w, &owner);
            if (owner != c.pid || !IsWindowVisible(w)) return TRUE;
            char buf[256] = {};
            GetClassNameA(w, buf, sizeof buf);
            if (std::strcmp(buf, c.cls) != 0) return TRUE;
            // With an owner given, ownership replaces the caption test and `caption` is ignored.
            if (c.owner) {
                if (GetWindow(w, GW_OWNER) != c.owner) return TRUE;
            } else {
                GetWindowTextA(w, buf, sizeof buf);
                if (c.caption != buf) return TRUE;
            }
            c.found = w;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&ctx));
    return ctx.found;
}

HWND fileNameEdit(HWND dialog) {
    HWND box = GetDlgItem(dialog, 0x47c);  // Wine: ComboBoxEx32 > ComboBox > Edit; Windows: ComboBox > Edit
    if (!box) box = GetDlgItem(dialog, 0x480);
    // For ComboBoxEx32 > ComboBox > Edit, the first pass finds no direct Edit child and steps to
    // the ComboBox, and the second reaches the Edit.
    for (int depth = 0; box && depth < 3 && e2e::className(box) != "Edit"; ++depth) {
        HWND inner = FindWindowExA(box, nullptr, "Edit", nullptr);
        box = inner ? inner : FindWindowExA(box, nullptr, "ComboBox", nullptr);
    }
    return box && e2e::className(box) == "Edit" ? box : nullptr;
}

}  // namespace winbench
