// Recording, joining, undoing and redoing edit steps by exchanging lines with the text.
#include "editor/undo_history.h"

namespace vantrel::editor {

void UndoHistory::reserve() { undo_.reserve(undo_.size() + 1); }

bool UndoHistory::continuesTyping(Pos at) const {
    if (undo_.empty()) return false;
    const EditStep& prev = undo_.back();
    return prev.typing && prev.insertedEnd == at && prev.from == prev.removedEnd && prev.insertedEnd.line == prev.from.line;
}

void UndoHistory::extendTyping(Pos end) {
    drop(redo_);
    undo_.back().insertedEnd = end;
}

void UndoHistory::record(EditStep s) {
    drop(redo_);
    // Characters typed one after the other on one line undo together: the first one's originals
    // are all the step needs.
    const bool join = s.typing && continuesTyping(s.from) && s.from == s.removedEnd && s.insertedEnd.line == s.from.line;
    if (join) {
        EditStep* prev = &undo_.back();
        prev->insertedEnd = s.insertedEnd;
        doc_.drop(s.other);
        return;
    }
    undo_.push_back(std::move(s));
}

// A step within one line of the text, before and after.
bool UndoHistory::oneLine(const EditStep& s) {
    return s.originalLines == 1 && s.removedEnd.line == s.from.line && s.insertedEnd.line == s.from.line;
}

const EditStep* UndoHistory::undo() {
    if (undo_.empty()) return nullptr;
    redo_.reserve(redo_.size() + 1);
    EditStep& s = undo_.back();
    const CompletionWords::ChangedCells back{s.from.col, s.insertedEnd.col, s.removedEnd.col};
    s.other = doc_.exchange(s.from.line, s.insertedEnd.line - s.from.line + 1, std::move(s.other), oneLine(s) ? &back : nullptr);
    redo_.push_back(std::move(s));
    undo_.pop_back();
    return &redo_.back();
}

const EditStep* UndoHistory::redo() {
    if (redo_.empty()) return nullptr;
    undo_.reserve(undo_.size() + 1);
    EditStep& s = redo_.back();
    const CompletionWords::ChangedCells again{s.from.col, s.removedEnd.col, s.insertedEnd.col};
    s.other = doc_.exchange(s.from.line, s.originalLines, std::move(s.other), oneLine(s) ? &again : nullptr);
    s.typing = false;
    undo_.push_back(std::move(s));
    redo_.pop_back();
    return &undo_.back();
}

void UndoHistory::forget() {
    undo_.clear();
    redo_.clear();
}

void UndoHistory::drop(std::vector<EditStep>& steps) {
    for (EditStep& s : steps) doc_.drop(s.other);
    steps.clear();
}

std::string UndoHistory::invariantFault() const {
    const TextStore& store = doc_.store();
    auto stepFault = [&](const EditStep& s, bool done) -> std::string {
        if (s.removedEnd < s.from || s.insertedEnd < s.from) return "a step ends before it starts";
        // While done a step keeps the lines it replaced; while undone, the lines it wrote.
        const std::size_t kept = done ? s.originalLines : s.insertedEnd.line - s.from.line + 1;
        if (s.other.size() != kept) return "a step keeps the wrong number of lines";
        if (s.originalLines != 0 && s.originalLines != s.removedEnd.line - s.from.line + 1)
            return "a step's count of replaced lines disagrees with its range";
        return store.blockFault(s.other);
    };
    for (const EditStep& s : undo_)
        if (std::string why = stepFault(s, true); !why.empty()) return "undo: " + why;
    for (const EditStep& s : redo_)
        if (std::string why = stepFault(s, false); !why.empty()) return "redo: " + why;
    // The last step done wrote lines that are in the text now, and so did the last one undone's originals.
    if (!undo_.empty() && undo_.back().insertedEnd.line >= std::max<std::size_t>(store.lineCount(), 1))
        return "the last step's lines lie beyond the text";
    if (!redo_.empty() && redo_.back().originalLines != 0 && redo_.back().removedEnd.line >= store.lineCount())
        return "the last undone step's lines lie beyond the text";
    return {};
}

}  // namespace vantrel::editor
