// The editor control seen from outside: its text through WM_GETTEXT, typing into it with real keys, the pixels
// it shows, and the program still answering. Shared by the editor's and the bad-input end-to-end tests.
#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "driver.h"

namespace e2e::memo {

// The program's GUI thread still handles messages (a hung or crashed one does not).
inline bool answers(HWND w, UINT timeoutMs = 5000) {
    DWORD_PTR ignored = 0;
    return IsWindow(w) && SendMessageTimeoutA(w, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, timeoutMs, &ignored) != 0;
}

// The length of the editor's whole text (each line followed by CR LF), or nothing when it does not answer.
// Asked in the message's Unicode form: Wine answers the ANSI form from another process by fetching the whole text
// across as well, in UTF-16, which fails on a text of a gigabyte. Under the single-byte code page of the tests both
// lengths agree.
inline std::optional<std::size_t> textLength(HWND memo, UINT timeoutMs = 10000) {
    DWORD_PTR length = 0;
    if (!SendMessageTimeoutW(memo, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, timeoutMs, &length)) return std::nullopt;
    return static_cast<std::size_t>(length);
}

// The first `limit` bytes of the editor's whole text (all of it by default), or nothing when it does not answer.
inline std::optional<std::string> text(HWND memo, std::size_t limit = SIZE_MAX, UINT timeoutMs = 10000) {
    const std::optional<std::size_t> length = textLength(memo, timeoutMs);
    if (!length) return std::nullopt;
    std::string buf(std::min(*length, limit) + 1, '\0');
    DWORD_PTR copied = 0;
    if (!SendMessageTimeoutA(memo, WM_GETTEXT, buf.size(), reinterpret_cast<LPARAM>(buf.data()), SMTO_ABORTIFHUNG,
                             timeoutMs, &copied))
        return std::nullopt;
    buf.resize(std::min<std::size_t>(copied, buf.size() - 1));
    return buf;
}

// The editor's lines as an edit control gives them: their count, and line i as EM_LINEINDEX and EM_LINELENGTH place
// it in the whole text (nothing when the editor does not answer). Numbers only: Wine passes EM_GETLINE's buffer
// between processes only half filled, so the line's bytes come from the whole text.
inline std::optional<std::size_t> lineCount(HWND memo, UINT timeoutMs = 10000) {
    DWORD_PTR count = 0;
    if (!SendMessageTimeoutA(memo, EM_GETLINECOUNT, 0, 0, SMTO_ABORTIFHUNG, timeoutMs, &count)) return std::nullopt;
    return static_cast<std::size_t>(count);
}

inline std::optional<std::string> line(HWND memo, std::size_t i, UINT timeoutMs = 10000) {
    DWORD_PTR start = 0, length = 0;
    if (!SendMessageTimeoutA(memo, EM_LINEINDEX, i, 0, SMTO_ABORTIFHUNG, timeoutMs, &start) ||
        static_cast<LRESULT>(start) < 0 ||
        !SendMessageTimeoutA(memo, EM_LINELENGTH, start, 0, SMTO_ABORTIFHUNG, timeoutMs, &length))
        return std::nullopt;
    const std::optional<std::string> whole = text(memo, SIZE_MAX, timeoutMs);
    if (!whole || start + length > whole->size()) return std::nullopt;
    return whole->substr(start, length);
}

// The key strokes a user makes to type `typed`: each character on its key of the keyboard layout, with Shift where
// the layout needs it; CR or LF is Enter and TAB is Tab. A character the layout has no key for fails the test.
inline std::vector<INPUT> keysFor(const std::string& typed) {
    std::vector<INPUT> keys;
    for (char c : typed) {
        std::vector<INPUT> stroke;
        if (c == '\r' || c == '\n') {
            stroke = keyStroke(VK_RETURN);
        } else if (c == '\t') {
            stroke = keyStroke(VK_TAB);
        } else {
            const SHORT scan = VkKeyScanA(c);
            if (scan == -1 || (scan & 0x600)) throw std::runtime_error(std::string("no plain key types ") + c);
            stroke = keyStroke(static_cast<WORD>(scan & 0xFF), (scan & 0x100) != 0);
        }
        keys.insert(keys.end(), stroke.begin(), stroke.end());
    }
    return keys;
}

inline std::vector<INPUT> ctrlKey(WORD vk) {
    std::vector<INPUT> keys(4);
    const WORD vks[4] = {VK_CONTROL, vk, vk, VK_CONTROL};
    for (int i = 0; i < 4; ++i) {
        keys[i].type = INPUT_KEYBOARD;
        keys[i].ki.wVk = vks[i];
        keys[i].ki.dwFlags = i >= 2 ? KEYEVENTF_KEYUP : 0;
    }
    return keys;
}

// A copy of what a window shows, as 0x00RRGGBB values, row by row from the top.
struct Picture {
    int width = 0, height = 0;
    std::vector<std::uint32_t> pixels;
    std::uint32_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

// The client area of `w` as the screen shows it, copied into a 32-bit DIB.
inline Picture capture(HWND w) {
    RECT r{};
    GetClientRect(w, &r);
    Picture p;
    p.width = r.right;
    p.height = r.bottom;
    if (p.width <= 0 || p.height <= 0) return p;
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = p.width;
    bi.bmiHeader.biHeight = -p.height;  // top-down
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    // From the screen at the window's place: another process's window DC gives nothing to read under Wine.
    POINT origin{0, 0};
    ClientToScreen(w, &origin);
    HDC screen = GetDC(nullptr);
    HDC mem = CreateCompatibleDC(screen);
    void* bits = nullptr;
    HBITMAP bmp = CreateDIBSection(mem, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(mem, bmp);
    BitBlt(mem, 0, 0, p.width, p.height, screen, origin.x, origin.y, SRCCOPY);
    GdiFlush();
    const auto* src = static_cast<const std::uint32_t*>(bits);
    p.pixels.assign(src, src + static_cast<std::size_t>(p.width) * p.height);
    for (std::uint32_t& px : p.pixels) px &= 0x00FFFFFF;  // a DIB holds BGRA bytes: 0x00RRGGBB as a number
    SelectObject(mem, old);
    DeleteObject(bmp);
    DeleteDC(mem);
    ReleaseDC(nullptr, screen);
    return p;
}

// The editor draws its first column this many pixels right of its client area's left edge.
constexpr int kTextLeft = 3;

// The cell of the editor's font ("Courier New", 8 points), as this prefix gives it to any process.
inline SIZE editorCell() {
    HDC dc = GetDC(nullptr);
    const int height = -((8 * GetDeviceCaps(dc, LOGPIXELSY) + 36) / 72);
    HFONT font = CreateFontA(height, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                             CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, FIXED_PITCH | FF_MODERN, "Courier New");
    HGDIOBJ old = SelectObject(dc, font);
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    SelectObject(dc, old);
    DeleteObject(font);
    ReleaseDC(nullptr, dc);
    return {tm.tmAveCharWidth, tm.tmHeight};
}

}  // namespace e2e::memo
