// The convert command: for each FILE the window's road (Load, "Devices" or "Actors", "GO!" and the
// save, "Device.ini") run on a fresh window, the result written by the save policy, and the
// include lines appended to the module index.
#pragma once

#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "cli/options.h"
#include "cli/definition_scan.h"
#include "platform/file_system.h"
#include "platform/platform.h"

namespace vantrel::cli {

// A fresh window, driven from outside as a user would drive it.
class Window {
public:
    virtual ~Window() = default;
    // "Load", the open dialog answered with `dialogPath` (the path as the dialog returns it),
    // which names `file` on this machine. How the editor's read of it went, without the bytes.
    virtual platform::FileReadResult load(const std::string& file, const std::string& dialogPath) = 0;
    // The user replaces the text of the lower box.
    virtual void typeSourceFolder(const std::string& text) = 0;
    virtual void press(Category category) = 0;   // "Devices" or "Actors"
    virtual std::string sourceFolder() = 0;      // the lower box
    virtual std::string targetFolder() = 0;      // the upper box
    virtual std::string fileName() = 0;          // the named variable "namen"
    virtual std::string pressIncludeLine() = 0;  // "Device.ini": what it put on the clipboard
    // What "GO!" told the user, as values: nothing, a save that failed (its failure as the window
    // handed it over with its message), or memory running out on the way.
    struct GoOutcome {
        std::optional<platform::Failure> failure;
        bool noMemory = false;
    };
    // "GO!", the save dialog answered with `saveAs`: the window's replacer (asking `keep` before
    // each replacement, when set) and the list's save through the window's file system.
    virtual GoOutcome pressGo(const std::string& saveAs, std::function<bool()> keep) = 0;
    // The editor's text as "GO!" reads it, in consecutive pieces.
    virtual void forEachTextPiece(const std::function<void(std::string_view)>& f) = 0;
};

// What the command needs of the machine it runs on.
struct Host {
    // A fresh window whose saves and reads go through `files`.
    std::function<std::unique_ptr<Window>(platform::FileSystem& files)> newWindow;
    // The path of FILE as the open dialog would return it (full, with backslashes); false with
    // the reason when it has none.
    std::function<bool(const std::string& file, std::string& dialogPath, std::string& reason)> dialogPath;
    // Where the files are; every write goes through the save policy over it.
    platform::FileSystem* fs = nullptr;
    std::string pathSeparator = "/";
    std::FILE* out = stdout;
    std::FILE* err = stderr;
    bool progress = false;         // standard error is a terminal: show a progress line for many files
    bool namesIgnoreCase = false;  // the file system matches names without regard to letter case
    // For move: called at each of its steps (a test stops it there).
    std::function<void(const std::string& step)> atStep;
};

// The whole command line (argv without the program name): the exit code is 0 when every FILE
// succeeded (and for --help), 1 when any failed, 2 for a usage error.
int runCommandLine(const std::string& program, const std::vector<std::string>& args, Host& host);

}  // namespace vantrel::cli
