// The editor controller: dispatches the window's reports (keys through the key table), makes every edit one undo
// step, drives the completion list and answers outside readers.
#include "editor/editor_controller.h"

#include <algorithm>
#include <new>

namespace vantrel::editor {

namespace vk = platform::vk;
using platform::kModCtrl;
using platform::kModShift;

namespace {

constexpr std::size_t kCompletionLimit = 200;
constexpr std::size_t kWordWindow = 4096;  // cells each side of the caret searched for the word being typed

}  // namespace

const std::array<EditorController::CommandRow, static_cast<std::size_t>(Command::Count)> EditorController::kCommands = {{
    {nullptr, false, "change the text"},  // None
    {&EditorController::charLeft, true, "change the text"},
    {&EditorController::charRight, true, "change the text"},
    {&EditorController::wordLeftCommand, true, "change the text"},
    {&EditorController::wordRightCommand, true, "change the text"},
    {&EditorController::lineUp, true, "change the text"},
    {&EditorController::lineDown, true, "change the text"},
    {&EditorController::scrollUp, false, "change the text"},
    {&EditorController::scrollDown, false, "change the text"},
    {&EditorController::pageUp, true, "change the text"},
    {&EditorController::pageDown, true, "change the text"},
    {&EditorController::lineHome, true, "change the text"},
    {&EditorController::lineEnd, true, "change the text"},
    {&EditorController::textHome, true, "change the text"},
    {&EditorController::textEnd, true, "change the text"},
    {&EditorController::backspace, true, "change the text"},
    {&EditorController::deleteForward, true, "change the text"},
    {&EditorController::enter, true, "change the text"},
    {&EditorController::tab, true, "change the text"},
    {&EditorController::toggleOverwrite, true, "change the text"},
    {&EditorController::selectAll, true, "change the text"},
    {&EditorController::copy, true, "copy"},
    {&EditorController::cut, true, "cut"},
    {&EditorController::paste, true, "paste"},
    {&EditorController::undo, true, "undo"},
    {&EditorController::redo, true, "redo"},
    {&EditorController::toggleBookmark, true, "change the text"},
    {&EditorController::goToBookmark, true, "change the text"},
}};

EditorController::EditorController(platform::Platform& platform, EditorSettings settings)
    : platform_(platform), settings_(std::move(settings)), overwrite_(settings_.overwrite) {
    viewSettings_ = {settings_.rightMargin, settings_.marginColumn, settings_.marginColor, settings_.background};
    view_.onScrolled = [this](bool vertical, int pos) {
        if (onScrolled) onScrolled(vertical, pos);
    };
}

void EditorController::attach(platform::EditorWindow& window) {
    window_ = &window;
    colourer_ = Colourer(parseRules(settings_.rules, settings_.match, settings_.readOnly), settings_.font,
                         settings_.matchMode == 0, window.lowerCaseTable(), settings_.highlight);
    refresh(false);
}

int EditorController::rows() const { return window_ ? std::max(1, window_->visibleRows()) : 1; }
int EditorController::cols() const { return window_ ? std::max(1, window_->visibleColumns()) : 1; }

std::string EditorController::expanded(std::size_t line) const {
    std::string out;
    if (line < doc_.lineCount()) doc_.store().appendCells(out, line, 0);
    return out;
}

// ---- whole-text changes ----

void EditorController::loadText(std::string bytes) {
    doc_.load(std::move(bytes), settings_.completion);  // first: it may run out of memory
    afterLoad();
}

void EditorController::loadText(platform::ByteBuffer bytes) {
    doc_.load(std::move(bytes), settings_.completion);
    afterLoad();
}

void EditorController::afterLoad() {
    closeCompletion();
    history_.forget();
    view_.forgetLines();
    view_.setTop(view_.top());
    if (settings_.completion && window_) window_->requestIdle();
}

void EditorController::clearText() {
    closeCompletion();
    doc_.clear();
    history_.forget();
    view_.forgetLines();
    caret_ = anchor_ = {};
    desiredCol_ = 0;
}

void EditorController::showAfterTextChange() {
    if (settings_.focusOnTextChange && window_) window_->focus();
    refresh(true);
}

// ---- the one way the text changes ----

bool EditorController::prepareEdit(Pos& a, Pos& b) {
    if (settings_.readOnly) return false;
    a = doc_.clamp(a);
    b = doc_.clamp(b);
    if (b < a) std::swap(a, b);
    history_.reserve();  // so that the step, once the text has changed, can be recorded
    return true;
}

void EditorController::edit(Pos a, Pos b, std::vector<std::string> pieces, bool typing) {
    if (!prepareEdit(a, b) || (a == b && pieces.size() == 1 && pieces[0].empty())) return;
    EditStep s;
    s.from = a;
    s.removedEnd = b;
    s.typing = typing;
    finishEdit(std::move(s), doc_.replace(a, b, std::move(pieces)));
}

void EditorController::editWithText(Pos a, Pos b, std::string_view text) {
    if (!prepareEdit(a, b)) return;
    EditStep s;
    s.from = a;
    s.removedEnd = b;
    finishEdit(std::move(s), doc_.replaceWithText(a, b, text));
}

void EditorController::finishEdit(EditStep s, Document::Change c) {
    // One line that stays one line keeps the colouring done before the change (the paint of its far end then
    // starts near it).
    if (s.from.line == s.removedEnd.line && c.end.line == s.from.line && c.originalLines == 1)
        view_.lineChangedFrom(s.from.line, s.from.col);
    s.caretBefore = caret_;
    s.anchorBefore = anchor_;
    s.insertedEnd = c.end;
    s.originalLines = c.originalLines;
    s.other = std::move(c.old);
    history_.record(std::move(s));
    caret_ = anchor_ = c.end;
    desiredCol_ = caret_.col;
    if (onEdited) onEdited();
}

void EditorController::restore(const EditStep* s, bool undone) {
    if (!s) return;
    if (undone) {
        caret_ = s->caretBefore;
        anchor_ = s->anchorBefore;
    } else {
        caret_ = anchor_ = s->insertedEnd;
    }
    desiredCol_ = caret_.col;
    if (onEdited) onEdited();
}

// ---- completion ----

void EditorController::closeCompletion() {
    if (!completionOpen_) return;
    completionOpen_ = false;
    completionItems_.clear();
    if (window_) window_->hideCompletion();
}

void EditorController::showCompletionList() {
    if (window_)
        window_->showCompletion(completionItems_, completionSelected_,
                                static_cast<int>(completionCol_) - static_cast<int>(view_.left()),
                                static_cast<int>(caret_.line) - static_cast<int>(view_.top()));
}

void EditorController::updateCompletion() {
    if (!settings_.completion || doc_.lineCount() == 0 || hasSelection()) return closeCompletion();
    // The cells around the caret are enough to find the word being typed, however long the line.
    const std::size_t base = caret_.col > kWordWindow ? caret_.col - kWordWindow : 0;
    std::string t = doc_.cells(caret_.line, base, caret_.col + kWordWindow);
    std::size_t e = std::min(caret_.col - base, t.size()), s = e;
    while (s > 0 && isWordByte(static_cast<unsigned char>(t[s - 1]))) --s;
    if (e - s < static_cast<std::size_t>(std::max(1, settings_.completionMinPrefix))) return closeCompletion();
    // Counting the words of a huge text is spread over idle time; a keystroke counts one slice more (a small
    // text whole, even when the keys come before the first idle time).
    CompletionWords& words = doc_.words();
    if (words.stale() && !words.buildSome(doc_.store(), kWordSlice) && window_) window_->requestIdle();
    std::string prefix = t.substr(s, e - s);
    std::size_t we = e;
    while (we < t.size() && isWordByte(static_cast<unsigned char>(t[we]))) ++we;
    std::string typed = t.substr(s, we - s);  // the word being typed counts only if it occurs elsewhere
    std::vector<std::string> items;
    for (auto& w : words.startingWith(prefix, kCompletionLimit))
        if (w != typed || words.occurrences(w) > 1) items.push_back(std::move(w));
    if (items.empty()) return closeCompletion();
    completionOpen_ = true;
    completionItems_ = std::move(items);
    completionSelected_ = 0;
    completionPrefix_ = prefix.size();
    completionCol_ = base + s;
    showCompletionList();
}

void EditorController::acceptCompletion(int index) {
    if (!completionOpen_ || index < 0 || index >= static_cast<int>(completionItems_.size())) return;
    std::string word = completionItems_[static_cast<std::size_t>(index)];
    closeCompletion();
    edit(caret_, caret_, {word.substr(completionPrefix_)});
    if (onCompletionChosen) onCompletionChosen(word);
}

void EditorController::completionChosen(int index) {
    guarded("change the text", [&] { acceptCompletion(index); });
    refresh(true);
}

// A key while the completion list is open: true when the list took it.
bool EditorController::completionKey(int key) {
    if (!completionOpen_) return false;
    const int n = static_cast<int>(completionItems_.size());
    switch (key) {
        case vk::Up:
        case vk::Down:
            completionSelected_ = (completionSelected_ + (key == vk::Up ? n - 1 : 1)) % n;
            completionCol_ = caret_.col - completionPrefix_;
            showCompletionList();
            return true;
        case vk::Return:
        case vk::Tab:
            acceptCompletion(completionSelected_);
            refresh(true);
            return true;
        case vk::Escape: closeCompletion(); return true;
        case vk::Back: return false;
        default: closeCompletion(); return false;
    }
}

bool EditorController::idle() {
    if (!settings_.completion) return false;
    return !doc_.words().buildSome(doc_.store(), kWordSlice);
}

std::string EditorController::invariantFault() const {
    std::string why = doc_.store().invariantFault();
    return why.empty() ? history_.invariantFault() : why;
}

// ---- the window's reports ----

std::size_t EditorController::lineIndex(std::size_t line) const {
    return doc_.offsetOfLine(line == SIZE_MAX ? doc_.clamp(caret_).line : line);
}

std::size_t EditorController::lineOfChar(std::size_t index) const {
    return index == SIZE_MAX ? doc_.clamp(caret_).line : doc_.lineOfOffset(index);
}

void EditorController::keyDown(int key, unsigned mods) {
    if (completionKey(key)) return;
    if (key != vk::Back) closeCompletion();
    caret_ = doc_.clamp(caret_);
    anchor_ = doc_.clamp(anchor_);
    const Command command = commandFor(key, mods);
    const CommandRow& row = kCommands[static_cast<std::size_t>(command)];
    if (!row.run) return;
    key_ = key;
    // Memory running out anywhere in the command is told here, once, in the command's words; every change
    // gets its memory before it touches the text, so nothing has changed.
    guarded(row.what, [&] {
        (this->*row.run)((mods & kModShift) != 0);
        if (command == Command::Backspace && completionOpen_) updateCompletion();
    });
    refresh(row.reveal);
}

void EditorController::charTyped(unsigned char c) {
    if (c < 32 || c == 127) return;  // Enter, Tab, Backspace and Ctrl+letter come as keys
    guarded("change the text", [&] {
        typeChar(c);
        if (isWordByte(c))
            updateCompletion();
        else
            closeCompletion();
    });
    refresh(true);
}

Pos EditorController::cellAt(int col, int row) const {
    long l = static_cast<long>(view_.top()) + row, cl = static_cast<long>(view_.left()) + col;
    return doc_.clamp({static_cast<std::size_t>(std::max(0L, l)), static_cast<std::size_t>(std::max(0L, cl))});
}

void EditorController::mouseDown(int col, int row, unsigned mods, int clicks) {
    closeCompletion();
    if (window_ && !window_->hasFocus()) window_->focus();
    Pos p = cellAt(col, row);
    if (clicks >= 2) {
        selectWordAt(p);
    } else {
        moveCaret(p, mods & kModShift);
        dragging_ = true;
    }
    refresh(true);
}

void EditorController::mouseDrag(int col, int row) {
    if (!dragging_) return;
    moveCaret(cellAt(col, row), true);
    refresh(true);
}

void EditorController::wheel(int delta) {
    long lines = -static_cast<long>(delta) * 3 / 120;
    long t = static_cast<long>(view_.top()) + lines;
    view_.setTop(static_cast<std::size_t>(std::max(0L, t)));
    refresh(false);
}

void EditorController::scroll(bool vertical, platform::ScrollAction action, int pos) {
    using A = platform::ScrollAction;
    long cur = static_cast<long>(vertical ? view_.top() : view_.left());
    long page = vertical ? rows() : cols();
    long to = cur;
    switch (action) {
        case A::LineUp: to = cur - 1; break;
        case A::LineDown: to = cur + 1; break;
        case A::PageUp: to = cur - page; break;
        case A::PageDown: to = cur + page; break;
        case A::Track: to = pos; break;
        case A::Top: to = 0; break;
        case A::Bottom: to = vertical ? static_cast<long>(doc_.lineCount()) : cur + page; break;
    }
    std::size_t v = static_cast<std::size_t>(std::max(0L, to));
    if (vertical)
        view_.setTop(v);
    else
        view_.setLeft(v, caret_.col);
    refresh(false);
}

void EditorController::focusChanged(bool focused) {
    if (!focused) closeCompletion();
    refresh(false);
}

// ---- the view ----

void EditorController::refresh(bool reveal) {
    if (!window_) return;
    if (reveal) view_.reveal(doc_.clamp(caret_), rows(), cols());  // a caret beyond the text is shown at its end
    view_.update(*window_, caret_, rows(), cols());
}

void EditorController::paint(platform::DrawSurface& s) {
    auto [selFrom, selTo] = selection();
    view_.paint(s, rows(), cols(), selFrom, selTo);
}

}  // namespace vantrel::editor
