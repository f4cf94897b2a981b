// The editor's window as the portable editor sees it, and what the window reports back.
// Everything here is in cells of the editor's fixed-pitch font, relative to the visible area;
// the backend turns cells into pixels.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace vantrel::platform {

// Virtual-key codes with their Windows values, so a backend passes them on unchanged; letters
// and digits are their upper-case ASCII codes.
namespace vk {
constexpr int Back = 0x08, Tab = 0x09, Return = 0x0D, Escape = 0x1B, Prior = 0x21, Next = 0x22, End = 0x23,
              Home = 0x24, Left = 0x25, Up = 0x26, Right = 0x27, Down = 0x28, Insert = 0x2D, Delete = 0x2E;
}
enum KeyMods : unsigned { kModShift = 1, kModCtrl = 2, kModAlt = 4 };

constexpr std::uint32_t kColorHighlight = kSystemColor | 13u;      // COLOR_HIGHLIGHT
constexpr std::uint32_t kColorHighlightText = kSystemColor | 14u;  // COLOR_HIGHLIGHTTEXT

// Style bits of a text run.
enum RunStyle : std::uint8_t { kRunBold = 1, kRunItalic = 2, kRunUnderline = 4, kRunStrikeOut = 8 };

// What the editor paints through. Cell (0, 0) is the top-left visible cell.
class DrawSurface {
public:
    virtual ~DrawSurface() = default;
    virtual void fillCells(int col, int row, int cols, int rows, std::uint32_t color) = 0;
    // One run of bytes, one cell each, starting at a cell.
    virtual void textRun(int col, int row, std::string_view text, std::uint32_t fg, std::uint32_t bg,
                         std::uint8_t style) = 0;
    // The right-margin mark on one row at the left edge of cell col: straight or a zig-zag.
    virtual void marginMark(int col, int row, bool zigzag, std::uint32_t color) = 0;
};

struct ScrollBarState {
    int max = 0;   // positions 0..max
    int page = 1;  // visible part
    int pos = 0;
    bool operator==(const ScrollBarState&) const = default;
};

enum class ScrollAction { LineUp, LineDown, PageUp, PageDown, Track, Top, Bottom };

// Reports from the editor's window to the editor.
class EditorWindowClient {
public:
    virtual ~EditorWindowClient() = default;
    virtual void paint(DrawSurface& surface) = 0;
    virtual void keyDown(int key, unsigned mods) = 0;
    virtual void charTyped(unsigned char c) = 0;
    // A left-button press at a cell (clicks 2 for a double-click), a move with the button held
    // (cells may lie outside the visible area), and its release.
    virtual void mouseDown(int col, int row, unsigned mods, int clicks) = 0;
    virtual void mouseDrag(int col, int row) = 0;
    virtual void mouseUp() = 0;
    virtual void wheel(int delta) = 0;  // in units of 120 per notch, positive away from the user
    virtual void scroll(bool vertical, ScrollAction action, int pos) = 0;
    virtual void focusChanged(bool focused) = 0;
    virtual void resized() = 0;  // the visible cells changed
    virtual void completionChosen(int index) = 0;
    // Time with nothing else to do, asked for by EditorWindow::requestIdle: the editor does a
    // little of its background work and returns true while it has more.
    virtual bool idle() = 0;
    // The whole text as outside readers get it (WM_GETTEXTLENGTH, WM_GETTEXT): each line followed
    // by CR LF. copyText fills a buffer of `capacity` bytes as those messages do: at most
    // capacity - 1 bytes of the text and a closing NUL; it returns the bytes of text copied.
    virtual std::size_t textLength() const = 0;
    virtual std::size_t copyText(char* out, std::size_t capacity) const = 0;
    // The editor's lines as an edit control gives them to outside readers (EM_GETLINECOUNT,
    // EM_LINEINDEX, EM_LINEFROMCHAR, EM_LINELENGTH, EM_GETLINE). A character index counts bytes of
    // the whole text above; SIZE_MAX as a line or index stands for the caret's line.
    virtual std::size_t lineCount() const = 0;                      // at least 1, as an edit control
    virtual std::size_t lineIndex(std::size_t line) const = 0;      // SIZE_MAX beyond the lines
    virtual std::size_t lineOfChar(std::size_t index) const = 0;    // the last line beyond the text
    virtual std::size_t lineLength(std::size_t line) const = 0;     // bytes, without its break
    // Copies at most capacity bytes of the line's stored text, with no closing NUL; returns them.
    virtual std::size_t copyLine(std::size_t line, char* out, std::size_t capacity) const = 0;
};

// The editor's own window.
class EditorWindow {
public:
    virtual ~EditorWindow() = default;
    virtual void focus() = 0;
    virtual bool hasFocus() const = 0;
    virtual void invalidate() = 0;
    virtual int visibleColumns() const = 0;  // whole cells
    virtual int visibleRows() const = 0;
    virtual void setCaret(int col, int row, bool shown) = 0;
    virtual void setScrollBars(const ScrollBarState& vertical, const ScrollBarState& horizontal) = 0;
    // The completion pop-up below the given cell; the window reports a choice by mouse.
    virtual void showCompletion(const std::vector<std::string>& items, int selected, int col, int row) = 0;
    virtual void hideCompletion() = 0;
    // Asks for calls of EditorWindowClient::idle when the window has nothing else to do, until
    // one returns false.
    virtual void requestIdle() = 0;
    // Each byte in lower case by the user's locale (rule matching ignores letter case that way).
    virtual std::array<unsigned char, 256> lowerCaseTable() const = 0;
};

}  // namespace vantrel::platform
