// The one seam to the operating system: everything the elements need of it, and nothing more, as one
// interface per facility (windows, dialogs, clipboard, processes, files). The backends: win32/ (the
// Win32 program), qt/ (the native Linux window), headless/ (for tests).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.h"
#include "platform/paths.h"

namespace vantrel::platform {

// Windows colour values: 0x00BBGGRR, or a system colour index with the top bit set.
constexpr std::uint32_t kSystemColor = 0x80000000u;
constexpr std::uint32_t kColorBtnFace = kSystemColor | 15u;  // COLOR_BTNFACE
constexpr std::uint32_t kColorWindow = kSystemColor | 5u;    // COLOR_WINDOW
constexpr std::uint32_t rgb(int r, int g, int b) {
    return static_cast<std::uint32_t>(r) | (static_cast<std::uint32_t>(g) << 8) | (static_cast<std::uint32_t>(b) << 16);
}

// A font description: face, size in points, styles, colour and character set.
struct TFontRec {
    std::string face;
    int size = 8;
    bool bold = false, italic = false, underline = false, strikeOut = false;
    std::uint32_t color = 0;
    std::uint8_t charset = 1;  // DEFAULT_CHARSET
};

// A font's pixel height for a vertical logical DPI: -((size * dpi + 36) / 72), truncated.
constexpr int fontPixelHeight(int sizePoints, int dpiY) { return -((sizePoints * dpiY + 36) / 72); }

// What a colour or a font is for. The schema gives each with its value as the Win32 window has it (a colour value,
// a font description); a backend draws a role in the value, or in its own form of it (the Qt window: the same
// colours whatever the desktop's theme, faces of the same metrics as the named ones).
enum class ColorRole : std::uint8_t { None, WindowFace, BoxBackground, EditorBackground, EditorText, RuleWord };
enum class FontRole : std::uint8_t { None, ButtonFace, EditorFixed };
struct RoleColor {
    ColorRole role = ColorRole::None;
    std::uint32_t value = 0;
    bool operator==(const RoleColor&) const = default;
};

enum class Align : std::uint8_t { None = 0, Left, Top, Right, Bottom, Client };

struct Rect {
    int left = 0, top = 0, width = 0, height = 0;
    bool operator==(const Rect&) const = default;
};

// The settings every visual element applies once when its window is created.
struct ControlSettings {
    Rect rect;             // relative to the parent's client area (the screen for the main window)
    std::uint32_t color = kColorBtnFace;
    TFontRec font;
    ColorRole colorRole = ColorRole::None;  // what `color` is for
    FontRole fontRole = FontRole::None;     // what `font` is for
    std::vector<RoleColor> drawnColors;    // the further colours it draws, by role (the editor's text and words)
    bool sunken = false;   // sunken client edge; otherwise a one-pixel single-line frame
    std::string text;      // caption or initial text
    int controlId = 0;     // unique per control, never IDOK or IDCANCEL
};

// A single-line edit box. setText reports the change through onChange before it returns.
class EditBox {
public:
    virtual ~EditBox() = default;
    virtual std::string text() const = 0;
    virtual void setText(const std::string& text) = 0;
    virtual int caretIndex() const = 0;          // the caret's end of the selection
    virtual void setCaretIndex(int index) = 0;  // clamped to the text by the control
    std::function<void()> onChange;              // every change: typed, pasted, undone or set
};

// A push button that is never the default button.
class PushButton {
public:
    virtual ~PushButton() = default;
    std::function<void()> onClick;
};

// The main window: fixed frame, minimize button, no maximize, created hidden.
class MainWindow {
public:
    virtual ~MainWindow() = default;
    virtual void* nativeHandle() const = 0;
    virtual int clientWidth() const = 0;
    virtual int clientHeight() const = 0;
    virtual void showTaskbarEntry() = 0;
    virtual void show() = 0;
    virtual void enableTabNavigation() = 0;  // Tab and Shift+Tab through the tab stops
    // Asked on a close request (close button, system menu, Alt+F4); true lets it proceed,
    // after which the window is destroyed and the message loop ends.
    std::function<bool()> onCloseRequest;
};

struct MainWindowSettings {
    ControlSettings control;
    std::string iconResource;  // "ASMA"
};

// A file dialog as its user meets it: its roles, and a few flags (with their Windows values, below).
struct FileDialogRequest {
    bool save = false;
    void* owner = nullptr;         // the window it is modal over
    std::string title;
    std::string filter;            // "|"-separated names and patterns; empty: no filter
    std::uint32_t filterIndex = 0; // the filter last chosen (from 1), 0 before the first
    std::string initialDir;
    std::string presetName;        // in the name box at the opening
    std::uint32_t flags = 0;
    std::size_t capacity = 0;      // the bytes the answer may take (the Win32 dialog's file-name buffer)
};

// What the user chose: full paths in the platform's spelling, the name the dialog holds after the run (empty when
// several were chosen), and the filter in use.
struct FileDialogResult {
    std::vector<std::string> paths;
    std::string fileName;
    std::uint32_t filterIndex = 0;
    // The names came through the ANSI code page, which puts "?" for what it cannot hold (Windows' dialogs); false
    // where they come as they are, and "?" is a character of a name.
    bool throughCodePage = true;
};

// OPENFILENAME flags, with their Windows values.
constexpr std::uint32_t kOfnOverwritePrompt = 0x2;
constexpr std::uint32_t kOfnHideReadOnly = 0x4;
constexpr std::uint32_t kOfnNoValidate = 0x100;
constexpr std::uint32_t kOfnAllowMultiSelect = 0x200;
constexpr std::uint32_t kOfnPathMustExist = 0x800;
constexpr std::uint32_t kOfnFileMustExist = 0x1000;
constexpr std::uint32_t kOfnExplorer = 0x80000;
constexpr std::uint32_t kOfnLongNames = 0x200000;
constexpr std::uint32_t kOfnEnableSizing = 0x800000;

// A program to start without waiting: programPath is the program file (found by the caller from
// programName); commandLine is what the started program receives.
struct ProgramStart {
    std::string programName;
    std::string programPath;
    std::string commandLine;
    int show = 1;               // SW_SHOWNORMAL
    std::string workingFolder;  // empty: inherit the current folder
};

// "Open this document in the text editor". document: its path in the platform's own spelling, relative to
// program.workingFolder. program: the same asked of a platform whose text editor is a program started from a
// command line (Notepad on Windows); a backend with an editor of its own uses only document and the folder.
struct DocumentOpen {
    std::string document;
    ProgramStart program;
};

// A failure a message box tells, as a value as well: what was being done ("read", "save"), the file, and the
// reason, so that a front end that tells it its own way (vantrel-cli) need not read it out of the message.
struct Failure {
    std::string what, path, reason;
    bool operator==(const Failure&) const = default;
};

class EditorWindow;
class EditorWindowClient;

// The windows: the main window, its controls and the editor's window, the message loop, message
// boxes, the screen's DPI and the common controls.
class Windows {
public:
    virtual ~Windows() = default;

    virtual void initCommonControls() = 0;
    virtual int logPixelsY() = 0;
    // A message box with no owner, one OK button and no icon.
    virtual void infoBox(const std::string& caption, const std::string& text) = 0;
    // A message box owned by the main window telling the user that something failed.
    virtual void errorBox(const std::string& caption, const std::string& text) = 0;
    // The same box for a failure that is also handed over as a value; a window shows only the box.
    virtual void failureBox(const std::string& caption, const std::string& text, const Failure& failure) {
        (void)failure;
        errorBox(caption, text);
    }

    virtual std::unique_ptr<MainWindow> createMainWindow(const MainWindowSettings& settings) = 0;
    virtual std::unique_ptr<EditBox> createEditBox(MainWindow& parent, const ControlSettings& settings) = 0;
    virtual std::unique_ptr<PushButton> createPushButton(MainWindow& parent, const ControlSettings& settings) = 0;
    virtual std::unique_ptr<EditorWindow> createEditorWindow(MainWindow& parent, const ControlSettings& settings,
                                                             EditorWindowClient& client) = 0;
    virtual void runMessageLoop() = 0;
};

// The open and save dialogs.
class Dialogs {
public:
    virtual ~Dialogs() = default;
    // Shows the dialog modally; true when the user chose, with what was chosen in result.
    virtual bool runFileDialog(const FileDialogRequest& request, FileDialogResult& result) = 0;
};

// The clipboard: a text put on it whole, and read from it; putText is made of the calls below on a clipboard that
// is opened and closed (Windows'), and is one call on one that is not.
class Clipboard {
public:
    virtual ~Clipboard() = default;
    // Replaces the whole content with the text (an empty text leaves it empty), with `owner` (one of our windows)
    // its owner; false when the clipboard could not be opened, and then nothing on it changed.
    virtual bool putText(void* owner, const std::string& text) {
        if (!open(owner)) return false;
        empty();
        const bool ok = text.empty() || setText(text);
        close();
        return ok;
    }
    virtual bool open(void* owner) = 0;  // owner: one of our windows, which owns it after emptying
    virtual void empty() = 0;
    // One movable CF_TEXT block, zero-terminated.
    virtual bool setText(const std::string& text) = 0;
    virtual void close() = 0;
    // Calls read with the clipboard's CF_TEXT up to its zero (empty when it holds none, or another
    // program holds it open), in place: the view is valid only during the call, and the clipboard
    // stays open until it returns (or throws).
    virtual void readText(const std::function<void(std::string_view text)>& read) = 0;
};

// Starting programs, and where the program itself was started.
class Processes {
public:
    virtual ~Processes() = default;
    // WinExec-style result: above 31 means started; a programPath that is no program gives 2.
    virtual int startProgram(const ProgramStart& start) = 0;
    // The WinExec-style result too. A platform whose editor is the program named in the request starts that.
    virtual int openInTextEditor(const DocumentOpen& open) { return startProgram(open.program); }
    virtual std::string startFolder() = 0;  // the current folder when the program started
};

// The seam as a whole: each facility, handed out to the elements that need it.
class Platform {
public:
    virtual ~Platform() = default;
    virtual Windows& windows() = 0;
    virtual Dialogs& dialogs() = 0;
    virtual Clipboard& clipboard() = 0;
    virtual Processes& processes() = 0;
    virtual FileSystem& fileSystem() = 0;  // the file primitives
    // How paths are spelt: the dialogs' paths, the folder and file name cut from them, the document opened.
    virtual PathStyle paths() const { return kWindowsPaths; }
};

}  // namespace vantrel::platform
