// The clipboard on Win32, call by call.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace vantrel::platform::win32 {

class Win32Windows;

class Win32Clipboard : public Clipboard {
public:
    // windows: whose main window owns the clipboard while a text is read from it.
    explicit Win32Clipboard(const Win32Windows& windows) : windows_(windows) {}

    bool open(void* owner) override;
    void empty() override;
    // One movable CF_TEXT block (GMEM_MOVEABLE | GMEM_DDESHARE), zero-terminated; the clipboard owns it
    // once it is set.
    bool setText(const std::string& text) override;
    void close() override;
    // Calls read with CF_TEXT up to its zero (empty when there is none), in place, while the clipboard is
    // open with the main window; closed again however read ends.
    void readText(const std::function<void(std::string_view)>& read) override;

private:
    const Win32Windows& windows_;
};

}  // namespace vantrel::platform::win32
