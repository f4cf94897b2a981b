// The editor's logic: caret, selection, commands, undo, completion, scrolling and painting in cells.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "editor/completion.h"
#include "editor/highlight.h"
#include "editor/text_store.h"
#include "platform/editor_window.h"
#include "platform/platform.h"

namespace vantrel::editor {

// A place in the text: a line and a column in cells of its TAB-expanded form.
struct Pos {
    std::size_t line = 0, col = 0;
    auto operator<=>(const Pos&) const = default;
};

struct EditorSettings {
    std::string rules = "Base.rte=Blue=U";
    bool highlight = true;
    int matchMode = 0;  // 0: ignore letter case by the user's locale; 1: respect it
    Attr font{0, 0};    // the editor font's colour and style (the element takes them from its font)
    Attr match{0, 0};   // what a matching rule starts from
    bool readOnly = false;
    bool overwrite = false;
    bool autoIndent = true;
    bool completion = true;
    int completionMinPrefix = 2;
    bool rightMargin = true;
    int marginColumn = 80;
    std::uint32_t marginColor = 0xFF0000;
    bool focusOnTextChange = true;
    std::uint32_t background = platform::kColorWindow;
};

// Invariants: caret and anchor may lie beyond the text only between a load and the next user
// action (a load keeps them); every edit goes through replaceRange, which keeps the completion
// words and bookmarks in step and is recorded as one undo step.
class EditorController : public platform::EditorWindowClient {
public:
    EditorController(platform::Platform& platform, EditorSettings settings);

    void attach(platform::EditorWindow& window);
    platform::EditorWindow* window() const { return window_; }

    // A whole-text change by a load: new lines, empty histories, stale completion words; caret
    // and selection keep their lines and columns and the view is clamped to the text.
    void loadText(std::string bytes);
    // A whole-text change by a clear: no lines, empty histories and words, caret at the start.
    void clearText();
    // After a whole-text change: focus (when the setting says so), caret into view, redraw.
    void showAfterTextChange();

    std::string text() const { return store_.join(); }
    const TextStore& store() const { return store_; }
    Pos caret() const { return caret_; }
    Pos anchor() const { return anchor_; }
    std::size_t topLine() const { return top_; }
    std::size_t leftColumn() const { return left_; }
    bool overwrite() const { return overwrite_; }
    bool canUndo() const { return !undo_.empty(); }
    bool canRedo() const { return !redo_.empty(); }
    std::optional<std::size_t> bookmark(int digit) const { return bookmarks_[static_cast<std::size_t>(digit)]; }
    const CompletionWords& words() const { return words_; }
    std::string selectedText() const;
    void select(Pos anchor, Pos caret);

    // Reports to the element (its events).
    std::function<void()> onEdited;
    std::function<void(const std::string&)> onCompletionChosen;
    std::function<void(int digit)> onBookmarkSet;
    std::function<void(bool vertical, int pos)> onScrolled;

    // The window's reports.
    void paint(platform::DrawSurface& surface) override;
    void keyDown(int key, unsigned mods) override;
    void charTyped(unsigned char c) override;
    void mouseDown(int col, int row, unsigned mods, int clicks) override;
    void mouseDrag(int col, int row) override;
    void mouseUp() override { dragging_ = false; }
    void wheel(int delta) override;
    void scroll(bool vertical, platform::ScrollAction action, int pos) override;
    void focusChanged(bool focused) override;
    void resized() override { refresh(true); }
    void completionChosen(int index) override;
    std::size_t textLength() const override { return store_.joinedSize(); }
    std::size_t copyText(char* out, std::size_t capacity) const override;

private:
    struct Step {
        Pos from, removedEnd, insertedEnd;
        std::vector<std::string> removed, inserted;
        Pos caretBefore, anchorBefore;
        bool typing = false;
        bool fromEmpty = false;  // the text had no lines before: undo gives none again
        // The stored form of those lines among from.line..removedEnd.line that held TABs: the edit
        // writes them back expanded, and undo must give back the bytes they had.
        std::vector<std::pair<std::size_t, std::string>> tabbed;
    };
    struct Checkpoint {
        ColourState state;
        std::size_t col = 0;
    };
    struct LongLine {
        std::uint64_t key = ~0ull;
        std::vector<Checkpoint> points;
    };
    static constexpr std::size_t kLongLine = 2048;
    static constexpr std::size_t kCheckpointStep = 4096;

    std::size_t width(std::size_t line) const;
    std::string expanded(std::size_t line) const;
    Pos clamp(Pos p) const;
    Pos endOfText() const;
    int rows() const;
    int cols() const;

    // The one way the text changes; returns the end of the inserted text.
    Pos replaceRange(Pos a, Pos b, const std::vector<std::string>& pieces, std::vector<std::string>* removed);
    void edit(Pos a, Pos b, std::vector<std::string> pieces, bool typing = false);
    void undo();
    void redo();

    void moveCaret(Pos to, bool extend, bool keepDesired = false);
    bool hasSelection() const { return caret_ != anchor_; }
    std::pair<Pos, Pos> selection() const;
    void deleteSelection();
    void typeChar(unsigned char c);
    void enter();
    void tab();
    void backspace();
    void deleteForward();
    void copy();
    void paste();
    Pos wordLeft(Pos p) const;
    Pos wordRight(Pos p) const;
    void selectWordAt(Pos p);
    std::size_t indentOf(std::size_t line, bool& blank) const;
    bool inLeadingBlanks(Pos p) const;

    void updateCompletion();
    void closeCompletion();
    void acceptCompletion(int index);

    void ensureCaretVisible();
    void setTop(std::size_t top);
    void setLeft(std::size_t left);
    void refresh(bool reveal);

    const Checkpoint& checkpointFor(std::size_t line, std::string_view text, std::size_t col);
    void paintLine(platform::DrawSurface& s, std::size_t line, int row, int cols, Pos selFrom, Pos selTo);
    bool longForMargin(std::string_view text) const;

    platform::Platform& platform_;
    EditorSettings settings_;
    platform::EditorWindow* window_ = nullptr;
    TextStore store_;
    Colourer colourer_;
    CompletionWords words_;
    std::vector<Step> undo_, redo_;
    Pos caret_, anchor_;
    std::size_t desiredCol_ = 0;
    std::size_t top_ = 0, left_ = 0;
    bool overwrite_ = false;
    bool dragging_ = false;
    std::array<std::optional<std::size_t>, 10> bookmarks_{};
    bool completionOpen_ = false;
    std::vector<std::string> completionItems_;
    int completionSelected_ = 0;
    std::size_t completionPrefix_ = 0;
    std::array<LongLine, 64> longLines_{};
};

}  // namespace vantrel::editor
