// The native Linux backend: Qt 6 Widgets for windows, dialogs, clipboard and program start, the POSIX file
// primitives, and POSIX paths.
#pragma once

#include "platform/platform.h"
#include "platform/posix/posix_file_system.h"
#include "platform/qt/qt_clipboard.h"
#include "platform/qt/qt_dialogs.h"
#include "platform/qt/qt_processes.h"
#include "platform/qt/qt_windows.h"

namespace vantrel::platform::qt {

// Needs a QApplication for its whole life.
class QtPlatform : public Platform {
public:
    QtPlatform() : processes_(windows_) {}

    Windows& windows() override { return windows_; }
    Dialogs& dialogs() override { return dialogs_; }
    Clipboard& clipboard() override { return clipboard_; }
    Processes& processes() override { return processes_; }
    FileSystem& fileSystem() override { return files_; }
    PathStyle paths() const override { return kPosixPaths; }

    QtWindows& qtWindows() { return windows_; }

private:
    QtWindows windows_;
    QtDialogs dialogs_;
    QtClipboard clipboard_;
    QtProcesses processes_;
    posix::PosixFileSystem files_;
};

}  // namespace vantrel::platform::qt
