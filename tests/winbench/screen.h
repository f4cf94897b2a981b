// What another process's windows show and whether its thread answers, read from outside without asking it for
// anything big: the screen's pixels, the update region, the caret, a WM_NULL round trip, the text of a small box.
#pragma once

#include <windows.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "memo_view.h"

namespace winbench {

using Clock = std::chrono::steady_clock;
using Millis = std::chrono::milliseconds;

inline double msSince(Clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

// Polls every millisecond until `done` holds (true) or the bound has passed (false): the fastest answers take a
// few milliseconds, so e2e's coarser poll would blur them.
bool pollUntil(const std::function<bool()>& done, Millis bound);

// True when the window's thread handled a sent message within the bound; the caller learns how long that took.
bool answers(HWND w, Millis bound, double* tookMs = nullptr);

// The text of a small control (an edit box, a button), or nothing while its thread is busy past the bound.
std::optional<std::string> boxText(HWND w, Millis bound);

// The client area of `w` as the screen shows it, as 0x00RRGGBB values.
using e2e::memo::Picture;
using e2e::memo::capture;
// Pixels of a picture that are dark (text on a light background, a selection), leaving out the first columns,
// where the caret of an empty editor stands.
std::size_t darkPixels(const Picture& p);
inline std::size_t darkPixels(HWND w) { return darkPixels(capture(w)); }
std::size_t differingPixels(const Picture& a, const Picture& b);
// Pixels [left, right) x [top, bottom) of the client area of `w` as the screen shows them (clipped to it).
Picture captureRect(HWND w, RECT r);

// Nothing is left to paint in `w`, and its thread has handled a message since (so the paint that emptied the
// region has ended).
bool settled(HWND w, Millis bound = Millis(2000));

// The caret of the window's thread, in the client area of `w`, when `w` owns it.
std::optional<RECT> caretRect(HWND w);

// A visible top-level window of the process with this class and caption, read without sending it a message
// (GetWindowText of another process's window reads the caption Wine keeps), so a busy program does not block it.
HWND findTopWindow(DWORD pid, const char* cls, const std::string& caption, HWND owner = nullptr);

// The edit control inside a file dialog's file-name box.
HWND fileNameEdit(HWND dialog);

using e2e::memo::ctrlKey;
using e2e::memo::keysFor;  // the key strokes that type a text on the keyboard layout, Shift included

}  // namespace winbench
