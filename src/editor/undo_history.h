// The undo and redo histories: each step keeps the lines it took out of the text, not copies of them.
#pragma once

#include <string>
#include <vector>

#include "editor/document.h"

namespace vantrel::editor {

struct EditStep {
    Pos from, removedEnd, insertedEnd;
    Pos caretBefore, anchorBefore;
    std::size_t originalLines = 0;  // the lines the step replaced; 0 when the text had none
    // The step's lines that are not in the text: its originals while it is done, its result
    // while it is undone. Putting them back restores every byte, TABs and breaks included.
    TextStore::LineBlock other;
    bool typing = false;  // one character typed: it joins the typing step right before it
};

// Invariant: undo_ holds the steps done, last on top, each one's originals in `other`; redo_ the
// steps undone since the last edit, each one's result in `other`.
class UndoHistory {
public:
    explicit UndoHistory(Document& doc) : doc_(doc) {}

    bool canUndo() const { return !undo_.empty(); }
    bool canRedo() const { return !redo_.empty(); }
    // Room for one step more, asked before the text changes, so that recording it cannot fail.
    void reserve();
    // A step just done; the redo history goes.
    void record(EditStep s);
    // True when a character typed at `at` joins the last step: the line's text as it is now is
    // then needed by no step, and the character may go into it where it stands (extendTyping).
    bool continuesTyping(Pos at) const;
    void extendTyping(Pos end);
    // Undo and redo the last step; each returns it, or nullptr when there is none.
    const EditStep* undo();
    const EditStep* redo();
    // After a load or a clear: the steps' lines went with the old text.
    void forget();
    // What breaks the histories' invariants (each step's positions in order, the number of lines it keeps,
    // those lines' records, the last step's lines inside the text), or the empty string. For tests.
    std::string invariantFault() const;

private:
    void drop(std::vector<EditStep>& steps);
    static bool oneLine(const EditStep& s);

    Document& doc_;
    std::vector<EditStep> undo_, redo_;
};

}  // namespace vantrel::editor
