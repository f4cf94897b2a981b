// The editing rules: the edits on the document with their undo steps, the clipboard's text, the caret's movements.
#include <algorithm>
#include <new>

#include "editor/editing.h"

namespace vantrel::editor {

namespace {

constexpr std::size_t kIndentLookBack = 1000;  // lines searched above for indentation columns

int byteClass(unsigned char c) { return c <= 32 ? 0 : isWordByte(c) ? 1 : 2; }

// Cut at CR, CR LF and LF, as the editor shows lines; a final break ends with an empty piece:
// pasting "a" CR LF leaves the caret at the start of the next line.
std::vector<std::string> piecesOf(std::string_view text) {
    std::vector<std::string> pieces;
    scanBreaks(text, kInsertedTextRules,
               [&](std::size_t start, std::size_t length, Break) { pieces.emplace_back(text.substr(start, length)); });
    return pieces;
}

}  // namespace

void Editing::undo() {
    if (rules_.readOnly) return;
    restore(history_.undo(), true);
}

void Editing::redo() {
    if (rules_.readOnly) return;
    restore(history_.redo(), false);
}

std::pair<Pos, Pos> Editing::selection() const {
    return caret_ < anchor_ ? std::pair{caret_, anchor_} : std::pair{anchor_, caret_};
}

void Editing::select(Pos anchor, Pos caret) {
    anchor_ = doc_.clamp(anchor);
    caret_ = doc_.clamp(caret);
    desiredCol_ = caret_.col;
}

void Editing::clampToText() {
    caret_ = doc_.clamp(caret_);
    anchor_ = doc_.clamp(anchor_);
}

void Editing::reset() {
    caret_ = anchor_ = {};
    desiredCol_ = 0;
}

void Editing::insertAtCaret(std::string text) { edit(caret_, caret_, {std::move(text)}); }

std::string Editing::selectedText() const {
    auto [a, b] = selection();
    a = doc_.clamp(a);
    b = doc_.clamp(b);
    if (a == b) return {};
    const TextStore& store = doc_.store();
    // Cut from the stored bytes, so that untouched lines give their TABs back; an edited line holds
    // its cells.
    auto slice = [&](std::size_t line, std::size_t c0, std::size_t c1) {
        std::string_view t;
        if (!store.sliceOf(line, t)) return doc_.cells(line, c0, c1);
        std::size_t b0 = byteOfCell(t, c0), b1 = c1 == SIZE_MAX ? t.size() : byteOfCell(t, c1);
        return std::string(t.substr(b0, b1 - b0));
    };
    if (a.line == b.line) return slice(a.line, a.col, b.col);
    std::string out = slice(a.line, a.col, SIZE_MAX);
    for (std::size_t i = a.line + 1; i < b.line; ++i) {
        out += "\r\n";
        store.forEachPiece(i, [&](std::string_view piece) { out += piece; });
    }
    out += "\r\n";
    out += slice(b.line, 0, b.col);
    return out;
}

void Editing::deleteSelection() {
    auto [a, b] = selection();
    edit(a, b, {""});
}

// The cell of the first byte of a line that is no blank, looked for a part at a time from the start (so a long
// line is read only as far as its first word); the line's width when it is all blanks.
std::size_t Editing::firstNonBlank(std::size_t line, std::size_t limit) const {
    constexpr std::size_t kPart = 4096;
    std::string part;
    for (std::size_t c = 0; c < limit; c += kPart) {
        part.clear();
        doc_.appendCells(part, line, c, std::min(limit, c + kPart));
        const std::size_t k = part.find_first_not_of(' ');
        if (k != std::string::npos) return c + k;
        if (part.size() < std::min(limit, c + kPart) - c) return c + part.size();  // the line ends
    }
    return limit;
}

bool Editing::inLeadingBlanks(Pos p) const {
    return doc_.lineCount() == 0 || firstNonBlank(p.line, p.col) >= std::min(p.col, doc_.width(p.line));
}

std::size_t Editing::indentOf(std::size_t line, bool& blank) const {
    const std::size_t in = firstNonBlank(line, SIZE_MAX);
    blank = in >= doc_.width(line);
    return blank ? 0 : in;
}

// The indentation of the nearest non-blank line above `line` that is indented more than col
// (wider) or less; nothing found: SIZE_MAX.
std::size_t Editing::indentAbove(std::size_t line, std::size_t col, bool wider) const {
    for (std::size_t k = 1; k < kIndentLookBack && k <= line; ++k) {
        bool blank = false;
        std::size_t in = indentOf(line - k, blank);
        if (!blank && (wider ? in > col : in < col)) return in;
    }
    return SIZE_MAX;
}

void Editing::typeChar(unsigned char c) {
    std::string s(1, static_cast<char>(c));
    if (hasSelection()) {
        auto [a, b] = selection();
        edit(a, b, {s});
    } else if (overwrite_ && caret_.col < doc_.width(caret_.line)) {
        edit(caret_, {caret_.line, caret_.col + 1}, {s});
    } else if (!rules_.readOnly && caret_.line < doc_.lineCount() && doc_.store().isEdited(caret_.line) &&
               history_.continuesTyping(caret_)) {
        // The next character of a run typed into an edited line goes in where it stands: no copy
        // of the line, however long.
        history_.extendTyping(doc_.typeInto(caret_, static_cast<char>(c)));
        if (onLineChanged) onLineChanged(caret_.line, caret_.col);
        caret_ = anchor_ = doc_.clamp({caret_.line, caret_.col + 1});
        desiredCol_ = caret_.col;
        edited();
    } else {
        edit(caret_, caret_, {s}, true);
    }
}

void Editing::enter() {
    std::string indent;
    if (rules_.autoIndent && doc_.lineCount()) {
        Pos c = doc_.clamp(hasSelection() ? selection().first : caret_);
        bool blank = false;
        std::size_t own = indentOf(c.line, blank);
        std::size_t cells = 0;
        if (!blank && c.col <= own) {
            cells = c.col;  // the rest of the line keeps the remaining blanks
        } else {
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
    edit(a, b, {"", indent});
}

void Editing::tab() {
    Pos c = doc_.clamp(hasSelection() ? selection().first : caret_);
    std::size_t target = (c.col / kTabWidth + 1) * kTabWidth;
    if (rules_.autoIndent && doc_.lineCount() && inLeadingBlanks(c)) {
        // The next indentation column of the lines above, nearest line first.
        if (std::size_t in = indentAbove(c.line, c.col, true); in != SIZE_MAX) target = in;
    }
    auto [a, b] = selection();
    edit(a, b, {std::string(target - c.col, ' ')});
}

void Editing::backspace() {
    if (hasSelection()) return deleteSelection();
    Pos c = doc_.clamp(caret_);
    if (c.col == 0) {
        if (c.line > 0) edit({c.line - 1, doc_.width(c.line - 1)}, c, {""});
        return;
    }
    std::size_t target = c.col - 1;
    if (rules_.autoIndent && inLeadingBlanks(c)) {
        // Back to the indentation column of the nearest line above that is indented less.
        std::size_t in = indentAbove(c.line, c.col, false);
        target = in == SIZE_MAX ? 0 : in;
    }
    edit({c.line, target}, c, {""});
}

void Editing::deleteForward() {
    if (hasSelection()) return deleteSelection();
    Pos c = doc_.clamp(caret_);
    if (c.col < doc_.width(c.line))
        edit(c, {c.line, c.col + 1}, {""});
    else if (c.line + 1 < doc_.lineCount())
        edit(c, {c.line + 1, 0}, {""});
}

// The clipboard's text as it lies there: a big one is copied once, into the store.
void Editing::paste(std::string_view text) {
    if (text.empty()) return;
    auto [a, b] = selection();
    if (text.size() >= kSlicedPaste)
        editWithText(a, b, text);
    else
        edit(a, b, piecesOf(text));
}

// ---- caret movement ----

void Editing::moveCaret(Pos to, bool extend, bool keepDesired) {
    caret_ = to;
    if (!extend) anchor_ = caret_;
    if (!keepDesired) desiredCol_ = caret_.col;
}

Pos Editing::wordLeft(Pos p) const {
    if (p.col == 0) return p.line > 0 ? Pos{p.line - 1, doc_.width(p.line - 1)} : p;
    std::string t = expanded(p.line);
    std::size_t i = std::min(p.col, t.size());
    while (i > 0 && byteClass(static_cast<unsigned char>(t[i - 1])) == 0) --i;
    if (i > 0) {
        int k = byteClass(static_cast<unsigned char>(t[i - 1]));
        while (i > 0 && byteClass(static_cast<unsigned char>(t[i - 1])) == k) --i;
    }
    return {p.line, i};
}

Pos Editing::wordRight(Pos p) const {
    std::string t = expanded(p.line);
    if (p.col >= t.size()) return p.line + 1 < doc_.lineCount() ? Pos{p.line + 1, 0} : p;
    std::size_t i = p.col;
    int k = byteClass(static_cast<unsigned char>(t[i]));
    while (i < t.size() && byteClass(static_cast<unsigned char>(t[i])) == k) ++i;
    while (i < t.size() && byteClass(static_cast<unsigned char>(t[i])) == 0) ++i;
    return {p.line, i};
}

void Editing::selectWordAt(Pos p) {
    std::string t = expanded(p.line);
    std::size_t s = std::min(p.col, t.size()), e = s;
    if (s == t.size() && s > 0) --s, --e;
    if (t.empty()) return moveCaret(p, false);
    int k = byteClass(static_cast<unsigned char>(t[s]));
    while (s > 0 && byteClass(static_cast<unsigned char>(t[s - 1])) == k) --s;
    while (e < t.size() && byteClass(static_cast<unsigned char>(t[e])) == k) ++e;
    anchor_ = {p.line, s};
    caret_ = {p.line, e};
    desiredCol_ = e;
}

void Editing::charLeft(bool shift) {
    Pos c = caret_;
    if (hasSelection() && !shift)
        moveCaret(selection().first, false);
    else if (c.col > 0)
        moveCaret({c.line, c.col - 1}, shift);
    else if (c.line > 0)
        moveCaret({c.line - 1, doc_.width(c.line - 1)}, shift);
}

void Editing::charRight(bool shift) {
    Pos c = caret_;
    if (hasSelection() && !shift)
        moveCaret(selection().second, false);
    else if (c.col < doc_.width(c.line))
        moveCaret({c.line, c.col + 1}, shift);
    else if (c.line + 1 < doc_.lineCount())
        moveCaret({c.line + 1, 0}, shift);
}

void Editing::wordLeftMove(bool shift) {
    if (hasSelection() && !shift) return moveCaret(selection().first, false);
    moveCaret(wordLeft(caret_), shift);
}

void Editing::wordRightMove(bool shift) {
    if (hasSelection() && !shift) return moveCaret(selection().second, false);
    moveCaret(wordRight(caret_), shift);
}

void Editing::lineUp(bool shift) {
    if (caret_.line == 0) return moveCaret({0, 0}, shift);
    std::size_t l = caret_.line - 1;
    moveCaret({l, std::min(desiredCol_, doc_.width(l))}, shift, true);
}

void Editing::lineDown(bool shift) {
    if (caret_.line + 1 >= doc_.lineCount()) return moveCaret(doc_.endOfText(), shift);
    std::size_t l = caret_.line + 1;
    moveCaret({l, std::min(desiredCol_, doc_.width(l))}, shift, true);
}

void Editing::pageUp(bool shift, std::size_t page) {
    std::size_t l = caret_.line > page ? caret_.line - page : 0;
    moveCaret({l, std::min(desiredCol_, doc_.width(l))}, shift, true);
}

void Editing::pageDown(bool shift, std::size_t page) {
    const std::size_t last = doc_.lineCount() ? doc_.lineCount() - 1 : 0;
    std::size_t l = std::min(last, caret_.line + page);
    moveCaret({l, std::min(desiredCol_, doc_.width(l))}, shift, true);
}

void Editing::lineHome(bool shift) {
    bool blank = false;
    std::size_t in = doc_.lineCount() ? indentOf(caret_.line, blank) : 0;
    moveCaret({caret_.line, (caret_.col != in && !blank) ? in : 0}, shift);  // first the indentation, then 0
}


void Editing::selectAll() {
    anchor_ = {};
    caret_ = doc_.endOfText();
}

bool Editing::toggleBookmark(int digit) {
    auto& m = doc_.bookmarks()[static_cast<std::size_t>(digit)];
    m = (m && *m == caret_.line) ? std::nullopt : std::optional<std::size_t>(caret_.line);
    return m.has_value();
}

void Editing::goToBookmark(int digit) {
    const auto& m = doc_.bookmarks()[static_cast<std::size_t>(digit)];
    if (m) moveCaret(doc_.clamp({*m, 0}), false);
}

// ---- the one way the text changes ----
bool Editing::prepareEdit(Pos& a, Pos& b) {
    if (rules_.readOnly) return false;
    a = doc_.clamp(a);
    b = doc_.clamp(b);
    if (b < a) std::swap(a, b);
    history_.reserve();  // so that the step, once the text has changed, can be recorded
    return true;
}

void Editing::edit(Pos a, Pos b, std::vector<std::string> pieces, bool typing) {
    if (!prepareEdit(a, b) || (a == b && pieces.size() == 1 && pieces[0].empty())) return;
    EditStep s;
    s.from = a;
    s.removedEnd = b;
    s.typing = typing;
    finishEdit(std::move(s), doc_.replace(a, b, std::move(pieces)));
}

void Editing::editWithText(Pos a, Pos b, std::string_view text) {
    if (!prepareEdit(a, b)) return;
    EditStep s;
    s.from = a;
    s.removedEnd = b;
    finishEdit(std::move(s), doc_.replaceWithText(a, b, text));
}

void Editing::finishEdit(EditStep s, Document::Change c) {
    // One line that stays one line keeps the colouring done before the change (the paint of its far end then
    // starts near it).
    if (s.from.line == s.removedEnd.line && c.end.line == s.from.line && c.originalLines == 1)
        if (onLineChanged) onLineChanged(s.from.line, s.from.col);
    s.caretBefore = caret_;
    s.anchorBefore = anchor_;
    s.insertedEnd = c.end;
    s.originalLines = c.originalLines;
    s.other = std::move(c.old);
    history_.record(std::move(s));
    caret_ = anchor_ = c.end;
    desiredCol_ = caret_.col;
    edited();
}

void Editing::restore(const EditStep* s, bool undone) {
    if (!s) return;
    if (undone) {
        caret_ = s->caretBefore;
        anchor_ = s->anchorBefore;
    } else {
        caret_ = anchor_ = s->insertedEnd;
    }
    desiredCol_ = caret_.col;
    edited();
}

std::string Editing::expanded(std::size_t line) const {
    std::string out;
    if (line < doc_.lineCount()) doc_.store().appendCells(out, line, 0);
    return out;
}

}  // namespace vantrel::editor
