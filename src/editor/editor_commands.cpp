// The commands of the key table: editing, the clipboard, undo, caret movement and bookmarks.
#include <algorithm>
#include <new>

#include "editor/editor_controller.h"
#include "platform/clipboard_text.h"

namespace vantrel::editor {

namespace {

// In enter the count starts with the caret's own line, in indentAbove with the line above it, so
// indentAbove reads at most 999 lines.
constexpr std::size_t kIndentLookBack = 1000;  // lines searched above for indentation columns

// Sorts a byte into blanks and control characters (0), word bytes (1) and everything else (2). The
// word commands stop where this class changes, so "foo(bar" has three runs. It takes an unsigned
// char, so a byte above 127 must be cast first or it would arrive as a wrong value.
int byteClass(unsigned char c) { return c <= 32 ? 0 : isWordByte(c) ? 1 : 2; }

std::vector<std::string> piecesOf(std::string_view text) {
    // Cut at CR, CR LF and LF, as the editor shows lines; a final break ends with an empty piece:
    // pasting "a" CR LF leaves the caret at the start of the next line.
    std::vector<std::string> pieces(1);
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' || text[i] == '\n') {
            // The LF of a CR LF pair is skipped here; otherwise each such break would count twice
            // and put an empty line between the pieces.
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            pieces.emplace_back();
        } else {
            pieces.back() += text[i];
        }
    }
    // Never empty: text without a break gives one piece, and N breaks give N + 1 pieces.
    return pieces;
}

}  // namespace

void EditorController::undo(bool) {
    if (settings_.readOnly) return;
    guarded("undo", [&] { restore(history_.undo(), true); });
}

void EditorController::redo(bool) {
    if (settings_.readOnly) return;
    guarded("redo", [&] { restore(history_.redo(), false); });
}

// Puts the two ends in text order, whichever way the selection was made. Without a selection both
// ends are equal, so edit(a, b, ...) becomes a plain insertion at the caret.
std::pair<Pos, Pos> EditorController::selection() const {
    return caret_ < anchor_ ? std::pair{caret_, anchor_} : std::pair{anchor_, caret_};
}

void EditorController::select(Pos anchor, Pos caret) {
    anchor_ = doc_.clamp(anchor);
    caret_ = doc_.clamp(caret);
    // The column that later up and down moves aim for starts again from the new caret.
    desiredCol_ = caret_.col;
    refresh(true);
}

std::string EditorController::selectedText() const {
    auto [a, b] = selection();
    a = doc_.clamp(a);
    b = doc_.clamp(b);
    // Tested after clamping, because two different positions beyond the text can end up at the
    // same place.
    if (a == b) return {};
    const TextStore& store = doc_.store();
    // Cut from the stored bytes, so that untouched lines give their TABs back.
    auto slice = [&](std::size_t line, std::size_t c0, std::size_t c1) {
        std::string_view t = store.line(line);
        // Positions count cells and the store counts bytes, which differ on a line with TABs;
        // SIZE_MAX stands for the end of the line.
        std::size_t b0 = byteOfCell(t, c0), b1 = c1 == SIZE_MAX ? t.size() : byteOfCell(t, c1);
        return std::string(t.substr(b0, b1 - b0));
    };
    if (a.line == b.line) return slice(a.line, a.col, b.col);
    std::string out = slice(a.line, a.col, SIZE_MAX);
    for (std::size_t i = a.line + 1; i < b.line; ++i) {
        out += "\r\n";
        out += store.line(i);
    }
    out += "\r\n";
    out += slice(b.line, 0, b.col);
    return out;
}

void EditorController::deleteSelection() {
    auto [a, b] = selection();
    // A single empty piece holds no break, so the lines at both ends of the selection are joined.
    edit(a, b, {""});
}

// Only what stands before p is looked at, so column 0 always counts as inside the leading blanks,
// even on a line that starts with text.
bool EditorController::inLeadingBlanks(Pos p) const {
    std::string_view t = doc_.lineCount() ? doc_.store().line(p.line) : std::string_view();
    std::size_t b = byteOfCell(t, p.col);
    for (std::size_t i = 0; i < b; ++i)
        if (t[i] != ' ' && t[i] != '\t') return false;
    return true;
}

// Gives the indentation in cells, not bytes, so that it compares with caret columns on
// TAB-indented lines too. An all-blank line also returns 0; callers must look at blank to tell it
// from text at column 0. The line must exist.
std::size_t EditorController::indentOf(std::size_t line, bool& blank) const {
    std::string_view t = doc_.store().line(line);
    std::size_t b = t.find_first_not_of(" \t");
    blank = b == std::string_view::npos;
    return blank ? 0 : cellOfByte(t, b);
}

// The indentation of the nearest non-blank line above `line` that is indented more than col
// (wider) or less; nothing found: SIZE_MAX.
std::size_t EditorController::indentAbove(std::size_t line, std::size_t col, bool wider) const {
    // k <= line keeps line - k from wrapping below zero near the top of the text.
    for (std::size_t k = 1; k < kIndentLookBack && k <= line; ++k) {
        bool blank = false;
        std::size_t in = indentOf(line - k, blank);
        // With col 4, wider set and the lines above indented 2 and then 8, the 2 is passed over
        // and 8 is returned.
        if (!blank && (wider ? in > col : in < col)) return in;
    }
    return SIZE_MAX;
}

void EditorController::typeChar(unsigned char c) {
    std::string s(1, static_cast<char>(c));
    // The order of the cases matters: a selection is replaced even in overwrite mode, and
    // overwriting needs a cell under the caret, so at the end of a line the character is inserted
    // instead.
    if (hasSelection()) {
        auto [a, b] = selection();
        edit(a, b, {s});
    } else if (overwrite_ && caret_.col < doc_.width(caret_.line)) {
        edit(caret_, {caret_.line, caret_.col + 1}, {s});
    } else if (!settings_.readOnly && caret_.line < doc_.lineCount() && doc_.store().isOwned(caret_.line) &&
               history_.continuesTyping(caret_)) {
        // The next character of a run typed into an edited line goes in where it stands: no copy
        // of the line, however long.
        history_.extendTyping(doc_.typeInto(caret_, static_cast<char>(c)));
        // This branch does not go through edit, so the caret, the desired column and the onEdited
        // report are handled here, just as the read-only setting and the line's existence are
        // tested in its condition.
        caret_ = anchor_ = doc_.clamp({caret_.line, caret_.col + 1});
        desiredCol_ = caret_.col;
        if (onEdited) onEdited();
    } else {
        edit(caret_, caret_, {s}, true);
    }
}

void EditorController::enter(bool) {
    std::string indent;
    if (settings_.autoIndent && doc_.lineCount()) {
        // The break goes in at the start of the selection, so the indentation is judged from there
        // and not from the caret.
        Pos c = doc_.clamp(hasSelection() ? selection().first : caret_);
        bool blank = false;
        std::size_t own = indentOf(c.line, blank);
        std::size_t cells = 0;
        // On a line indented 8 with the caret at column 3, the new line gets 3 blanks and the 5
        // after the caret move down with the text, which thus stays at column 8.
        if (!blank && c.col <= own) {
            cells = c.col;  // the rest of the line keeps the remaining blanks
        } else {
            // Starts at k = 0, so a caret past the indentation takes that of its own line; on a
            // blank line the search goes on upwards. The result never exceeds the caret's column,
            // and stays 0 when only blank lines are found.
            for (std::size_t k = 0; k < kIndentLookBack && k <= c.line; ++k) {
                std::size_t in = indentOf(c.line - k, blank);
                if (!blank) {
                    cells = std::min(in, c.col);
                    break;
                }
            }
        }
        indent.assign(cells, ' ');
    }
    auto [a, b] = selection();
    // Two pieces make one break: the first adds nothing to the old line, the second begins the new
    // one.
    edit(a, b, {"", indent});
}

void EditorController::tab(bool) {
    Pos c = doc_.clamp(hasSelection() ? selection().first : caret_);
    // The next tab stop strictly to the right: with a width of 4, column 5 goes to 8 and column 8
    // to 12. indentAbove also returns only columns beyond the caret, so target - c.col below
    // cannot wrap.
    std::size_t target = (c.col / kTabWidth + 1) * kTabWidth;
    if (settings_.autoIndent && doc_.lineCount() && inLeadingBlanks(c)) {
        // The next indentation column of the lines above, nearest line first.
        if (std::size_t in = indentAbove(c.line, c.col, true); in != SIZE_MAX) target = in;
    }
    auto [a, b] = selection();
    edit(a, b, {std::string(target - c.col, ' ')});
}

void EditorController::backspace(bool) {
    if (hasSelection()) return deleteSelection();
    Pos c = doc_.clamp(caret_);
    if (c.col == 0) {
        // The range from the end of the line above to the start of this one holds just the break,
        // so the two lines are joined. At the start of the text nothing happens.
        if (c.line > 0) edit({c.line - 1, doc_.width(c.line - 1)}, c, {""});
        return;
    }
    std::size_t target = c.col - 1;
    if (settings_.autoIndent && inLeadingBlanks(c)) {
        // Back to the indentation column of the nearest line above that is indented less.
        std::size_t in = indentAbove(c.line, c.col, false);
        // With the caret at column 6 and the lines above indented 8 and then 2, the four cells
        // from 2 to 6 go. If no line is indented less, all blanks before the caret go.
        target = in == SIZE_MAX ? 0 : in;
    }
    edit({c.line, target}, c, {""});
}

void EditorController::deleteForward(bool) {
    if (hasSelection()) return deleteSelection();
    Pos c = doc_.clamp(caret_);
    // Within a line one cell goes, at its end the break, and at the end of the last line nothing.
    // Comparing c.line + 1 with the count, not c.line with the count less one, avoids a wrap when
    // there are no lines.
    if (c.col < doc_.width(c.line))
        edit(c, {c.line, c.col + 1}, {""});
    else if (c.line + 1 < doc_.lineCount())
        edit(c, {c.line + 1, 0}, {""});
}

void EditorController::copy(bool) {
    if (!hasSelection()) return;
    guarded("copy",
            [&] { platform::putClipboardText(platform_.clipboard(), settings_.clipboardOwner, selectedText()); });
}

void EditorController::cut(bool) {
    copy(false);
    guarded("cut", [&] { deleteSelection(); });
}

void EditorController::paste(bool) {
    // The clipboard's text is read where it lies: a big one is copied once, into the store.
    guarded("paste", [&] {
        platform_.clipboard().readText([&](std::string_view text) {
            // Without this, an empty clipboard text would delete the selection.
            if (text.empty()) return;
            auto [a, b] = selection();
            if (text.size() >= kSlicedPaste)
                editWithText(a, b, text);
            else
                edit(a, b, piecesOf(text));
        });
    });
}

// ---- caret movement ----

void EditorController::moveCaret(Pos to, bool extend, bool keepDesired) {
    caret_ = to;
    if (!extend) anchor_ = caret_;
    if (!keepDesired) desiredCol_ = caret_.col;
}

Pos EditorController::wordLeft(Pos p) const {
    if (p.col == 0) return p.line > 0 ? Pos{p.line - 1, doc_.width(p.line - 1)} : p;
    std::string t = expanded(p.line);
    // From here i is an index into the expanded line, which is used as a column; a caret past the
    // end starts from the end.
    std::size_t i = std::min(p.col, t.size());
    while (i > 0 && byteClass(static_cast<unsigned char>(t[i - 1])) == 0) --i;
    // Blanks are skipped first, then one run of a single class: in "foo  bar", column 5 goes back
    // to 3 and then to 0.
    if (i > 0) {
        int k = byteClass(static_cast<unsigned char>(t[i - 1]));
        while (i > 0 && byteClass(static_cast<unsigned char>(t[i - 1])) == k) --i;
    }
    return {p.line, i};
}

Pos EditorController::wordRight(Pos p) const {
    std::string t = expanded(p.line);
    if (p.col >= t.size()) return p.line + 1 < doc_.lineCount() ? Pos{p.line + 1, 0} : p;
    std::size_t i = p.col;
    // The reverse order of wordLeft: first the run under the caret, then the blanks after it, so
    // in "foo  bar" column 0 goes to 3 and then to 5.
    int k = byteClass(static_cast<unsigned char>(t[i]));
    while (i < t.size() && byteClass(static_cast<unsigned char>(t[i])) == k) ++i;
    while (i < t.size() && byteClass(static_cast<unsigned char>(t[i])) == 0) ++i;
    return {p.line, i};
}

void EditorController::selectWordAt(Pos p) {
    std::string t = expanded(p.line);
    std::size_t s = std::min(p.col, t.size()), e = s;
    // A click past the end of the line selects the run that ends it, so both ends step back onto
    // the last character.
    if (s == t.size() && s > 0) --s, --e;
    if (t.empty()) return moveCaret(p, false);
    int k = byteClass(static_cast<unsigned char>(t[s]));
    while (s > 0 && byteClass(static_cast<unsigned char>(t[s - 1])) == k) --s;
    while (e < t.size() && byteClass(static_cast<unsigned char>(t[e])) == k) ++e;
    anchor_ = {p.line, s};
    caret_ = {p.line, e};
    desiredCol_ = e;
}

void EditorController::charLeft(bool shift) {
    Pos c = caret_;
    // With a selection and no Shift, the caret only goes to the selection's start and the
    // selection ends; charRight does the same with its end.
    if (hasSelection() && !shift)
        moveCaret(selection().first, false);
    else if (c.col > 0)
        moveCaret({c.line, c.col - 1}, shift);
    else if (c.line > 0)
        moveCaret({c.line - 1, doc_.width(c.line - 1)}, shift);
}

void EditorController::charRight(bool shift) {
    Pos c = caret_;
    if (hasSelection() && !shift)
        moveCaret(selection().second, false);
    else if (c.col < doc_.width(c.line))
        moveCaret({c.line, c.col + 1}, shift);
    else if (c.line + 1 < doc_.lineCount())
        moveCaret({c.line + 1, 0}, shift);
}

void EditorController::wordLeftCommand(bool shift) {
    if (hasSelection() && !shift) return moveCaret(selection().first, false);
    moveCaret(wordLeft(caret_), shift);
}

void EditorController::wordRightCommand(bool shift) {
    if (hasSelection() && !shift) return moveCaret(selection().second, false);
    moveCaret(wordRight(caret_), shift);
}

void EditorController::lineUp(bool shift) {
    // On the first line the caret goes to the start of the text; lineDown on the last line goes to
    // the end.
    if (caret_.line == 0) return moveCaret({0, 0}, shift);
    std::size_t l = caret_.line - 1;
    moveCaret({l, std::min(desiredCol_, doc_.width(l))}, shift, true);
}

void EditorController::lineDown(bool shift) {
    if (caret_.line + 1 >= doc_.lineCount()) return moveCaret(doc_.endOfText(), shift);
    std::size_t l = caret_.line + 1;
    moveCaret({l, std::min(desiredCol_, doc_.width(l))}, shift, true);
}

void EditorController::scrollUp(bool) { view_.setTop(view_.top() ? view_.top() - 1 : 0); }
void EditorController::scrollDown(bool) { view_.setTop(view_.top() + 1); }

void EditorController::pageUp(bool shift) {
    const std::size_t page = static_cast<std::size_t>(rows());
    // Compared before subtracting, since the unsigned difference would wrap near the top of the
    // text.
    std::size_t l = caret_.line > page ? caret_.line - page : 0;
    view_.setTop(view_.top() > page ? view_.top() - page : 0);
    moveCaret({l, std::min(desiredCol_, doc_.width(l))}, shift, true);
}

void EditorController::pageDown(bool shift) {
    const std::size_t page = static_cast<std::size_t>(rows());
    const std::size_t last = doc_.lineCount() ? doc_.lineCount() - 1 : 0;
    std::size_t l = std::min(last, caret_.line + page);
    view_.setTop(view_.top() + page);
    moveCaret({l, std::min(desiredCol_, doc_.width(l))}, shift, true);
}

void EditorController::lineHome(bool shift) {
    bool blank = false;
    std::size_t in = doc_.lineCount() ? indentOf(caret_.line, blank) : 0;
    // With an indentation of 4, column 10 goes to 4, 4 goes to 0 and 0 goes back to 4; a blank
    // line goes straight to 0.
    moveCaret({caret_.line, (caret_.col != in && !blank) ? in : 0}, shift);  // first the indentation, then 0
}

void EditorController::lineEnd(bool shift) { moveCaret({caret_.line, doc_.width(caret_.line)}, shift); }
void EditorController::textHome(bool shift) { moveCaret({0, 0}, shift); }
void EditorController::textEnd(bool shift) { moveCaret(doc_.endOfText(), shift); }

void EditorController::selectAll(bool) {
    anchor_ = {};
    caret_ = doc_.endOfText();
}

void EditorController::toggleBookmark(bool) {
    // The digit comes from the key that ran the command, so this command may be bound to the keys
    // 0 to 9 only; another key would index outside the bookmarks.
    const int d = key_ - '0';
    auto& m = doc_.bookmarks()[static_cast<std::size_t>(d)];
    // The same digit on its own line removes the mark; on another line it moves the mark there.
    // Only setting or moving is reported.
    m = (m && *m == caret_.line) ? std::nullopt : std::optional<std::size_t>(caret_.line);
    if (m && onBookmarkSet) onBookmarkSet(d);
}

void EditorController::goToBookmark(bool) {
    const auto& m = doc_.bookmarks()[static_cast<std::size_t>(key_ - '0')];
    if (m) moveCaret(doc_.clamp({*m, 0}), false);
}

}  // namespace vantrel::editor
