// Owners for the Win32 handles the backend creates: each frees its handle once, when it goes out of scope.
#pragma once

#include <windows.h>

#include <utility>

namespace vantrel::platform::win32 {

// Owns one handle of type H, freed by Free::operator()(H) unless it is Free::invalid().
template <class H, class Free>
class Scoped {
public:
    Scoped() = default;
    explicit Scoped(H h) : h_(h) {}
    ~Scoped() { reset(); }
    Scoped(Scoped&& o) noexcept : h_(std::exchange(o.h_, Free::invalid())) {}
    Scoped& operator=(Scoped&& o) noexcept {
        if (this != &o) reset(std::exchange(o.h_, Free::invalid()));
        return *this;
    }
    Scoped(const Scoped&) = delete;
    Scoped& operator=(const Scoped&) = delete;

    H get() const { return h_; }
    explicit operator bool() const { return h_ != Free::invalid(); }
    // Gives up ownership without freeing.
    H release() { return std::exchange(h_, Free::invalid()); }
    void reset(H h = Free::invalid()) {
        if (h_ != Free::invalid()) Free{}(h_);
        h_ = h;
    }

private:
    H h_ = Free::invalid();
};

template <class H>
struct FreeGdiObject {
    static H invalid() { return nullptr; }
    void operator()(H h) const { DeleteObject(h); }
};
struct FreeMemoryDC {
    static HDC invalid() { return nullptr; }
    void operator()(HDC h) const { DeleteDC(h); }
};
struct FreeKernelHandle {  // CreateFile's failure value; CreateProcess and the rest give NULL, see ScopedHandle
    static HANDLE invalid() { return INVALID_HANDLE_VALUE; }
    void operator()(HANDLE h) const { CloseHandle(h); }
};
struct FreeNullableHandle {
    static HANDLE invalid() { return nullptr; }
    void operator()(HANDLE h) const { CloseHandle(h); }
};
struct FreeIcon {
    static HICON invalid() { return nullptr; }
    void operator()(HICON h) const { DestroyIcon(h); }
};
struct FreeGlobal {
    static HGLOBAL invalid() { return nullptr; }
    void operator()(HGLOBAL h) const { GlobalFree(h); }
};

using ScopedFont = Scoped<HFONT, FreeGdiObject<HFONT>>;
using ScopedBrush = Scoped<HBRUSH, FreeGdiObject<HBRUSH>>;
using ScopedPen = Scoped<HPEN, FreeGdiObject<HPEN>>;
using ScopedBitmap = Scoped<HBITMAP, FreeGdiObject<HBITMAP>>;
using ScopedMemoryDC = Scoped<HDC, FreeMemoryDC>;
using ScopedFile = Scoped<HANDLE, FreeKernelHandle>;    // from CreateFile
using ScopedHandle = Scoped<HANDLE, FreeNullableHandle>;  // processes, threads, jobs, events
using ScopedGlobal = Scoped<HGLOBAL, FreeGlobal>;
using ScopedIcon = Scoped<HICON, FreeIcon>;  // from LoadImage without LR_SHARED

// A window's DC from GetDC, given back with ReleaseDC.
class WindowDC {
public:
    explicit WindowDC(HWND window) : window_(window), dc_(GetDC(window)) {}
    ~WindowDC() {
        if (dc_) ReleaseDC(window_, dc_);
    }
    WindowDC(const WindowDC&) = delete;
    WindowDC& operator=(const WindowDC&) = delete;
    HDC get() const { return dc_; }

private:
    HWND window_;
    HDC dc_;
};

// Selects an object into a DC and puts the previous one back.
class SelectIn {
public:
    SelectIn(HDC dc, HGDIOBJ object) : dc_(dc), old_(SelectObject(dc, object)) {}
    ~SelectIn() {
        if (old_) SelectObject(dc_, old_);
    }
    SelectIn(const SelectIn&) = delete;
    SelectIn& operator=(const SelectIn&) = delete;

private:
    HDC dc_;
    HGDIOBJ old_;
};

}  // namespace vantrel::platform::win32
