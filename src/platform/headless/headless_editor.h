// The editor's window for tests: remembers what the editor asked of it, records its paint, and
// lets a test press keys, type and click through the same reports the real window sends.
#pragma once

#include <string>
#include <vector>

#include "platform/editor_window.h"
#include "platform/platform.h"

namespace vantrel::platform::headless {

// A drawing surface that remembers every call.
class RecordingSurface : public DrawSurface {
public:
    struct Fill {
        int col, row, cols, rows;
        std::uint32_t color;
    };
    struct Run {
        int col, row;
        std::string text;
        std::uint32_t fg, bg;
        std::uint8_t style;
    };
    struct Mark {
        int col, row;
        bool zigzag;
        std::uint32_t color;
    };
    void fillCells(int col, int row, int cols, int rows, std::uint32_t color) override {
        fills.push_back({col, row, cols, rows, color});
    }
    void textRun(int col, int row, std::string_view text, std::uint32_t fg, std::uint32_t bg,
                 std::uint8_t style) override {
        runs.push_back({col, row, std::string(text), fg, bg, style});
    }
    void marginMark(int col, int row, bool zigzag, std::uint32_t color) override {
        marks.push_back({col, row, zigzag, color});
    }
    // The visible text of a row as drawn, blanks where nothing was drawn.
    std::string rowText(int row) const;
    std::vector<Run> runsOn(int row) const;

    std::vector<Fill> fills;
    std::vector<Run> runs;
    std::vector<Mark> marks;
};

class HeadlessEditorWindow : public EditorWindow {
public:
    HeadlessEditorWindow(const ControlSettings& settings, EditorWindowClient& client) : settings(settings), client(client) {}

    void focus() override {
        ++focusCount;
        if (!focused) {
            focused = true;
            client.focusChanged(true);
        }
    }
    bool hasFocus() const override { return focused; }
    void invalidate() override { ++invalidateCount; }
    int visibleColumns() const override { return columns; }
    int visibleRows() const override { return rows; }
    void setCaret(int col, int row, bool shown) override {
        caretCol = col;
        caretRow = row;
        caretShown = shown;
    }
    void setScrollBars(const ScrollBarState& v, const ScrollBarState& h) override {
        vertical = v;
        horizontal = h;
    }
    void showCompletion(const std::vector<std::string>& items, int selected, int col, int row) override {
        completionItems = items;
        completionSelected = selected;
        completionCol = col;
        completionRow = row;
        completionShown = true;
    }
    void hideCompletion() override { completionShown = false; }
    void requestIdle() override { idleRequested = true; }
    // Gives the editor idle time until it needs no more; returns the calls made.
    int runIdle() {
        int calls = 0;
        for (idleRequested = false; client.idle(); ++calls) {
        }
        return calls + 1;
    }
    std::array<unsigned char, 256> lowerCaseTable() const override;

    // What a user does.
    void press(int key, unsigned mods = 0) { client.keyDown(key, mods); }
    void type(const std::string& chars) {
        for (char c : chars) client.charTyped(static_cast<unsigned char>(c));
    }
    void click(int col, int row, unsigned mods = 0, int clicks = 1) {
        client.mouseDown(col, row, mods, clicks);
        client.mouseUp();
    }
    void resize(int cols, int newRows) {
        columns = cols;
        rows = newRows;
        client.resized();
    }
    RecordingSurface paint() {
        RecordingSurface s;
        client.paint(s);
        return s;
    }
    // What WM_GETTEXT with a buffer of `capacity` bytes would give an outside reader.
    std::string textThroughBuffer(std::size_t capacity) const {
        std::string buf(capacity + 1, '\x7f');  // one byte more, to see that nothing is written past the end
        const std::size_t n = client.copyText(buf.data(), capacity);
        if (capacity && buf[n] != '\0') return "<no closing NUL>";
        if (buf[capacity] != '\x7f') return "<written past the buffer>";
        return buf.substr(0, n);
    }

    ControlSettings settings;
    EditorWindowClient& client;
    int focusCount = 0, invalidateCount = 0;
    bool focused = false;
    int columns = 66, rows = 36;  // what a 488 x 455 window shows of a 7 x 12 cell
    int caretCol = 0, caretRow = 0;
    bool caretShown = false;
    ScrollBarState vertical, horizontal;
    std::vector<std::string> completionItems;
    int completionSelected = -1, completionCol = 0, completionRow = 0;
    bool completionShown = false;
    bool idleRequested = false;
};

}  // namespace vantrel::platform::headless
