// The end-to-end driver: starts vantrel.exe, finds its windows, presses, types and reads them from outside.
//
// Every wait is bounded. A Program kills what it started when it goes out of scope, so a failing test never
// leaves vantrel.exe (or a Notepad it started) running; the watchdog in driver_main.cpp bounds a whole test.
#pragma once

#include <windows.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "shell/control_ids.h"

namespace e2e {

using Millis = std::chrono::milliseconds;

// The first Wine program after the server starts pays for Wine's background services; later ones start quickly.
inline constexpr Millis kStartBound{30000};
inline constexpr Millis kBound{5000};

// Polls `done` until it holds or `bound` has passed; true when it held.
bool waitUntil(const std::function<bool()>& done, Millis bound = kBound);

std::filesystem::path testExeDir();
std::filesystem::path vantrelExe();  // beside the test program

// A fresh, empty folder under the temporary folder, removed again with the object.
class TempDir {
public:
    explicit TempDir(const std::string& tag);
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::string str() const { return path_.string(); }

private:
    std::filesystem::path path_;
};

// A started program and everything it starts in turn (a job object holds them), killed when this goes away.
class Program {
public:
    // Starts `exe` with the command line `commandLine` exactly as given (the program's own path included) in the
    // working folder `workDir` (empty: ours). A start that fails throws, which fails the test.
    Program(const std::filesystem::path& exe, const std::string& commandLine, const std::string& workDir = {});
    // A program that something else started (a Unix program that started it in turn), taken over by its id: it
    // is killed when this goes away, but nothing it starts is.
    explicit Program(DWORD pid);
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    DWORD pid() const { return pi_.dwProcessId; }
    bool running() const;
    // The exit code, or nothing when the program still runs after `bound`.
    std::optional<DWORD> waitExit(Millis bound = kBound);
    void kill();

    // The visible top-level window of this process with this class (empty: any) and caption, or null.
    HWND waitWindow(const std::string& cls, const std::string& caption, Millis bound = kStartBound) const;
    // The visible "Vantrel 0.2" main window; fails the test when it does not come.
    HWND waitMainWindow(Millis bound = kStartBound) const;
    // A visible dialog (#32770) of this process with this caption, or null.
    HWND waitDialog(const std::string& caption, Millis bound = kBound) const;
    std::vector<HWND> topWindows(bool visibleOnly) const;

private:
    PROCESS_INFORMATION pi_{};
    HANDLE job_ = nullptr;
};

// The Unix path of a file under Wine, or empty elsewhere.
std::string unixPath(const std::string& windowsPath);
// Starts a Unix program (Wine starts those too, without a handle to wait on); false when it cannot.
bool startUnix(const std::string& program, const std::string& args);

// The process of the first visible top-level window with this class and caption that none of `known` has, or 0
// when none comes within the bound.
DWORD waitNewProcessWindow(const std::string& cls, const std::string& caption, const std::vector<DWORD>& known,
                           Millis bound = kStartBound);
// The processes that have a visible top-level window with this class and caption now.
std::vector<DWORD> processesWithWindow(const std::string& cls, const std::string& caption);

// `"<exe>" <args>`: the command line of a program started with these arguments.
std::string commandLine(const std::filesystem::path& exe, const std::string& args);

// Window facts, read across processes.
std::string windowText(HWND w);  // WM_GETTEXT, 8-bit
std::string className(HWND w);
LONG_PTR style(HWND w);
LONG_PTR exStyle(HWND w);
RECT windowRect(HWND w);         // screen coordinates
RECT rectInParent(HWND child);   // relative to the parent's client area
SIZE clientSize(HWND w);
std::vector<HWND> children(HWND parent);  // direct children, top of the Z order first
HWND child(HWND parent, int id);

// Input.
void click(HWND button);  // posted BM_CLICK: never blocks on a dialog the click opens
HWND focus(HWND anyWindowOfThread);           // the keyboard focus of that window's thread
bool setFocus(HWND control);                  // foreground window and focus, then waits until it holds
// Keys go in as a keyboard sends them: SendInput with the key's scan code (and its extended flag).
void sendKeys(const std::vector<INPUT>& keys);
INPUT keyInput(WORD vk, bool up);
std::vector<INPUT> keyStroke(WORD vk, bool shift = false);

// Clipboard as CF_TEXT; opening it is retried within the bound.
std::optional<std::string> clipboardText();
void setClipboardText(const std::string& text);

// Reads inside the program's GUI thread what another process cannot see (fonts, icons) and counts the key-up
// messages that thread has taken, so a test knows when a key it sent has been handled. It works through a
// message hook whose library Wine loads into the program; vantrel.exe itself knows nothing of it.
class Probe {
public:
    explicit Probe(HWND mainWindow);
    ~Probe();
    Probe(const Probe&) = delete;
    Probe& operator=(const Probe&) = delete;

    // Key-value facts about `w` as its own process sees them: font.face, font.height, font.weight, font.italic,
    // font.real, font.fixedPitch, icon.big, icon.small, class.icon, class.iconsm ("32x32", or "none"), and the
    // process's current folder, process.cwd.
    std::map<std::string, std::string> describe(HWND w);
    // Sends the keys and waits until the program has taken every key-up among them, and so handled the keys.
    void type(const std::vector<INPUT>& keys);

private:
    long keyUps() const;
    struct Shared;
    HWND main_;
    HANDLE mapping_ = nullptr;
    Shared* shared_ = nullptr;
    HMODULE dll_ = nullptr;
    HHOOK hook_ = nullptr;
};

// The stand-in Notepad's records (see fake_notepad.cpp). Programs started while this exists inherit the record
// file's name through the environment.
struct NotepadStart {
    DWORD pid = 0;
    std::string module, cmdline, cwd, show;
};

class NotepadRecorder {
public:
    NotepadRecorder();
    ~NotepadRecorder();
    NotepadRecorder(const NotepadRecorder&) = delete;
    NotepadRecorder& operator=(const NotepadRecorder&) = delete;

    std::vector<NotepadStart> starts() const;  // the complete records so far
    std::vector<NotepadStart> waitStarts(std::size_t count, Millis bound = kStartBound) const;

private:
    TempDir dir_;
    std::filesystem::path file_;
};

// Processes whose parent is `pid` and that still run.
std::vector<DWORD> childProcesses(DWORD pid);

}  // namespace e2e
