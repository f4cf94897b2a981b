// The editing rules: the caret and selection, and the edits on the document, knowing no window and no platform.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "editor/document.h"
#include "editor/undo_history.h"

namespace vantrel::editor {

// Invariants: caret and anchor may lie beyond the text only between a load and the next user
// action (a load keeps them); every edit goes through edit() or editWithText(), which record one
// undo step each, or is a character typed that extends the typing step before it (typeChar).
class Editing {
public:
    struct Rules {
        bool readOnly = false;
        bool overwrite = false;
        bool autoIndent = false;
    };

    Editing(Document& doc, UndoHistory& history, Rules rules)
        : doc_(doc), history_(history), rules_(rules), overwrite_(rules.overwrite) {}

    // After each change of the text; and where one line that stays one line changed first (its colouring
    // before that place still holds).
    std::function<void()> onEdited;
    std::function<void(std::size_t line, std::size_t col)> onLineChanged;

    Pos caret() const { return caret_; }
    Pos anchor() const { return anchor_; }
    bool overwrite() const { return overwrite_; }
    bool hasSelection() const { return caret_ != anchor_; }
    std::pair<Pos, Pos> selection() const;
    std::string selectedText() const;
    void select(Pos anchor, Pos caret);
    // Caret and anchor back inside the text (before a user action), or at its start (a clear).
    void clampToText();
    void reset();

    // A paste at least this large keeps its lines as slices of the pasted text instead of a copy each.
    static constexpr std::size_t kSlicedPaste = 64u << 10;

    // The edits.
    void typeChar(unsigned char c);
    void insertAtCaret(std::string text);
    void enter();
    void tab();
    void backspace();
    void deleteForward();
    void deleteSelection();
    void paste(std::string_view text);
    void undo();
    void redo();
    void toggleOverwrite() { overwrite_ = !overwrite_; }

    // The caret's movements; shift extends the selection.
    void moveCaret(Pos to, bool extend, bool keepDesired = false);
    void charLeft(bool shift);
    void charRight(bool shift);
    void wordLeftMove(bool shift);
    void wordRightMove(bool shift);
    void lineUp(bool shift);
    void lineDown(bool shift);
    void pageUp(bool shift, std::size_t page);
    void pageDown(bool shift, std::size_t page);
    void lineHome(bool shift);
    void lineEnd(bool shift) { moveCaret({caret_.line, doc_.width(caret_.line)}, shift); }
    void textHome(bool shift) { moveCaret({0, 0}, shift); }
    void textEnd(bool shift) { moveCaret(doc_.endOfText(), shift); }
    void selectAll();
    void selectWordAt(Pos p);
    // Sets or clears the bookmark of a digit on the caret's line: true when it is now set.
    bool toggleBookmark(int digit);
    void goToBookmark(int digit);

private:
    // The one way the text changes: one undo step each.
    void edit(Pos a, Pos b, std::vector<std::string> pieces, bool typing = false);
    void editWithText(Pos a, Pos b, std::string_view text);
    void finishEdit(EditStep step, Document::Change change);
    bool prepareEdit(Pos& a, Pos& b);
    void restore(const EditStep* step, bool undone);
    void edited() {
        if (onEdited) onEdited();
    }

    std::string expanded(std::size_t line) const;
    Pos wordLeft(Pos p) const;
    Pos wordRight(Pos p) const;
    std::size_t indentOf(std::size_t line, bool& blank) const;
    std::size_t indentAbove(std::size_t line, std::size_t col, bool wider) const;
    bool inLeadingBlanks(Pos p) const;
    std::size_t firstNonBlank(std::size_t line, std::size_t limit) const;

    Document& doc_;
    UndoHistory& history_;
    Rules rules_;
    Pos caret_, anchor_;
    std::size_t desiredCol_ = 0;
    bool overwrite_ = false;
};

}  // namespace vantrel::editor
