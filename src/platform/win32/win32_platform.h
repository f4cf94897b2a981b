// The real backend: windows, controls, common dialogs, clipboard, files and program start, each in a file of its own.
#pragma once

#include <windows.h>

#include "platform/platform.h"
#include "platform/win32/clipboard_win32.h"
#include "platform/win32/dialogs_win32.h"
#include "platform/win32/files_win32.h"
#include "platform/win32/processes_win32.h"
#include "platform/win32/windows_win32.h"

namespace vantrel::platform::win32 {

class Win32Platform : public Platform {
public:
    explicit Win32Platform(HINSTANCE instance) : windows_(instance), dialogs_(instance), clipboard_(windows_) {}

    Windows& windows() override { return windows_; }
    Dialogs& dialogs() override { return dialogs_; }
    Clipboard& clipboard() override { return clipboard_; }
    Processes& processes() override { return processes_; }
    FileSystem& fileSystem() override { return files_; }

private:
    Win32Windows windows_;
    Win32Dialogs dialogs_;
    Win32Clipboard clipboard_;  // reads with the main window as its owner
    Win32Processes processes_;
    Win32FileSystem files_;
};

}  // namespace vantrel::platform::win32
