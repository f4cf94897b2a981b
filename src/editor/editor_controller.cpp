// The editor controller: dispatches the window's reports (keys through the key table) to the editing rules and the
// view, and drives the completion list.
#include "editor/editor_controller.h"

#include <algorithm>
#include <new>

#include "platform/clipboard_text.h"

namespace vantrel::editor {

namespace vk = platform::vk;
using platform::kModCtrl;
using platform::kModShift;

namespace {

// Limits the words asked for, before the word being typed is filtered out, so the list can come
// out shorter.
constexpr std::size_t kCompletionLimit = 200;
constexpr std::size_t kWordWindow = 4096;  // cells each side of the caret searched for the word being typed

}  // namespace

// One row for each command, in the order of Command.
const std::array<EditorController::CommandRow, static_cast<std::size_t>(Command::Count)> EditorController::kCommands = {{
    {nullptr, false, "change the text"},  // None
    {[](EditorController& c, bool shift) { c.editing_.charLeft(shift); }, true, "change the text"},
    {[](EditorController& c, bool shift) { c.editing_.charRight(shift); }, true, "change the text"},
    {[](EditorController& c, bool shift) { c.editing_.wordLeftMove(shift); }, true, "change the text"},
    {[](EditorController& c, bool shift) { c.editing_.wordRightMove(shift); }, true, "change the text"},
    {[](EditorController& c, bool shift) { c.editing_.lineUp(shift); }, true, "change the text"},
    {[](EditorController& c, bool shift) { c.editing_.lineDown(shift); }, true, "change the text"},
    {[](EditorController& c, bool) { c.view_.setTop(c.view_.top() ? c.view_.top() - 1 : 0); }, false, "change the text"},
    {[](EditorController& c, bool) { c.view_.setTop(c.view_.top() + 1); }, false, "change the text"},
    {[](EditorController& c, bool shift) { c.pageUp(shift); }, true, "change the text"},
    {[](EditorController& c, bool shift) { c.pageDown(shift); }, true, "change the text"},
    {[](EditorController& c, bool shift) { c.editing_.lineHome(shift); }, true, "change the text"},
    {[](EditorController& c, bool shift) { c.editing_.lineEnd(shift); }, true, "change the text"},
    {[](EditorController& c, bool shift) { c.editing_.textHome(shift); }, true, "change the text"},
    {[](EditorController& c, bool shift) { c.editing_.textEnd(shift); }, true, "change the text"},
    {[](EditorController& c, bool) { c.editing_.backspace(); }, true, "change the text"},
    {[](EditorController& c, bool) { c.editing_.deleteForward(); }, true, "change the text"},
    {[](EditorController& c, bool) { c.editing_.enter(); }, true, "change the text"},
    {[](EditorController& c, bool) { c.editing_.tab(); }, true, "change the text"},
    {[](EditorController& c, bool) { c.editing_.toggleOverwrite(); }, true, "change the text"},
    {[](EditorController& c, bool) { c.editing_.selectAll(); }, true, "change the text"},
    {[](EditorController& c, bool) { c.copy(); }, true, "copy"},
    {[](EditorController& c, bool) { c.cut(); }, true, "cut"},
    {[](EditorController& c, bool) { c.paste(); }, true, "paste"},
    {[](EditorController& c, bool) { c.editing_.undo(); }, true, "undo"},
    {[](EditorController& c, bool) { c.editing_.redo(); }, true, "redo"},
    {[](EditorController& c, bool) { c.toggleBookmark(); }, true, "change the text"},
    {[](EditorController& c, bool) { c.editing_.goToBookmark(c.key_ - '0'); }, true, "change the text"},
}};

EditorController::EditorController(platform::Platform& platform, EditorSettings settings)
    : platform_(platform), settings_(std::move(settings)) {
    viewSettings_ = {settings_.rightMargin, settings_.marginColumn, settings_.marginColor, settings_.background};
    // These callbacks look at the controller's own handlers when they are called, so a handler may
    // be set after construction. They hold this, so the controller must stay at its address.
    view_.onScrolled = [this](bool vertical, int pos) {
        if (onScrolled) onScrolled(vertical, pos);
    };
    editing_.onEdited = [this] {
        if (onEdited) onEdited();
    };
    // An edited line is passed on to the view with the column where the change starts; the editing
    // rules need not know the view.
    editing_.onLineChanged = [this](std::size_t line, std::size_t col) { view_.lineChangedFrom(line, col); };
}

void EditorController::attach(platform::EditorWindow& window) {
    window_ = &window;
    // Built here and not in the constructor, because the window supplies the lower-case table.
    // Mode 0 ignores letter case.
    colourer_ = Colourer(parseRules(settings_.rules, settings_.match, settings_.readOnly), settings_.font,
                         settings_.matchMode == 0, window.lowerCaseTable(), settings_.highlight);
    refresh(false);
}

// At least 1, also before a window is attached, so a page command always moves by a line or more.
int EditorController::rows() const { return window_ ? std::max(1, window_->visibleRows()) : 1; }
int EditorController::cols() const { return window_ ? std::max(1, window_->visibleColumns()) : 1; }

// ---- whole-text changes ----

void EditorController::loadText(std::string bytes) {
    doc_.load(std::move(bytes), settings_.completion);  // first: it may run out of memory
    afterLoad();
}

void EditorController::loadText(platform::ByteBuffer bytes) {
    doc_.load(std::move(bytes), settings_.completion);
    afterLoad();
}

// Runs only when the load has succeeded. If the load throws, the completion list, the undo history
// and the view are left as they were for the old text.
void EditorController::afterLoad() {
    closeCompletion();
    history_.forget();
    view_.forgetLines();
    // Not idle: setting the same top line again makes the view fit it to the new text, which may
    // be shorter.
    view_.setTop(view_.top());
    if (settings_.completion && window_) window_->requestIdle();
}

void EditorController::clearText() {
    closeCompletion();
    doc_.clear();
    history_.forget();
    view_.forgetLines();
    // A load keeps the caret where it was, but a clear puts it back to the start.
    editing_.reset();
}

void EditorController::showAfterTextChange() {
    if (settings_.focusOnTextChange && window_) window_->focus();
    refresh(true);
}

// ---- the commands that reach beyond the editing rules ----

void EditorController::select(Pos anchor, Pos caret) {
    editing_.select(anchor, caret);
    refresh(true);
}

void EditorController::pageUp(bool shift) {
    const std::size_t page = static_cast<std::size_t>(rows());
    // The view and the caret move by the same page, so the caret keeps its row except where one of
    // them meets an end of the text. The comparison avoids an unsigned wrap: top 3 with a page of
    // 20 gives 0.
    view_.setTop(view_.top() > page ? view_.top() - page : 0);
    editing_.pageUp(shift, page);
}

void EditorController::pageDown(bool shift) {
    const std::size_t page = static_cast<std::size_t>(rows());
    view_.setTop(view_.top() + page);
    editing_.pageDown(shift, page);
}

void EditorController::copy() {
    // Without a selection the clipboard keeps what it holds.
    if (!editing_.hasSelection()) return;
    platform::putClipboardText(platform_.clipboard(), settings_.clipboardOwner, editing_.selectedText());
}

void EditorController::cut() {
    // copy does not catch std::bad_alloc; one thrown there skips the deletion and is reported by
    // the guarded call in keyDown.
    copy();
    editing_.deleteSelection();  // only once the text is on the clipboard
}

void EditorController::paste() {
    // The clipboard's text is read where it lies: a big one is copied once, into the store.
    platform_.clipboard().readText([&](std::string_view text) { editing_.paste(text); });
}

void EditorController::toggleBookmark() {
    // keyDown stores the key before it runs the command, so key_ holds the digit pressed.
    const int digit = key_ - '0';
    if (editing_.toggleBookmark(digit) && onBookmarkSet) onBookmarkSet(digit);
}

// ---- completion ----

void EditorController::closeCompletion() {
    // Many paths call this whether or not a list is showing; the window is told to hide it only
    // when one is open.
    if (!completionOpen_) return;
    completionOpen_ = false;
    completionItems_.clear();
    if (window_) window_->hideCompletion();
}

// The position is given in cells relative to the visible part. Both values become int before the
// subtraction, so a word that starts left of the view gives a negative column: start 10 with left
// column 14 gives -4.
void EditorController::showCompletionList() {
    if (window_)
        window_->showCompletion(completionItems_, completionSelected_,
                                static_cast<int>(completionCol_) - static_cast<int>(view_.left()),
                                static_cast<int>(editing_.caret().line) - static_cast<int>(view_.top()));
}

void EditorController::updateCompletion() {
    const Pos caret = editing_.caret();
    // Every condition that rules out a list closes the one already open, so an outdated list does
    // not stay on the screen.
    if (!settings_.completion || doc_.lineCount() == 0 || editing_.hasSelection()) return closeCompletion();
    // The cells around the caret are enough to find the word being typed, however long the line.
    const std::size_t base = caret.col > kWordWindow ? caret.col - kWordWindow : 0;
    std::string t = doc_.cells(caret.line, base, caret.col + kWordWindow);
    std::size_t e = std::min(caret.col - base, t.size()), s = e;
    while (s > 0 && isWordByte(static_cast<unsigned char>(t[s - 1]))) --s;
    // At least one character is required whatever the setting says; an empty prefix would match
    // every word.
    if (e - s < static_cast<std::size_t>(std::max(1, settings_.completionMinPrefix))) return closeCompletion();
    // Counting the words of a huge text is spread over idle time; a keystroke counts a small slice more (a
    // small text whole, even when the keys come before the first idle time).
    CompletionWords& words = doc_.words();
    // buildSome returns true once all words are counted. Until then idle time is asked for, and
    // the list below is made from the words counted so far.
    if (words.stale() && !words.buildSome(doc_.store(), kKeyWordSlice) && window_) window_->requestIdle();
    std::string prefix = t.substr(s, e - s);
    std::size_t we = e;
    while (we < t.size() && isWordByte(static_cast<unsigned char>(t[we]))) ++we;
    // The prefix ends at the caret, but the word may go on after it: with the caret after "cou" in
    // "count", the prefix is "cou" and typed is "count". That word is offered only if it occurs
    // more than once, since one occurrence is the one under the caret.
    std::string typed = t.substr(s, we - s);  // the word being typed counts only if it occurs elsewhere
    std::vector<std::string> items;
    for (auto& w : words.startingWith(prefix, kCompletionLimit))
        if (w != typed || words.occurrences(w) > 1) items.push_back(std::move(w));
    if (items.empty()) return closeCompletion();
    completionOpen_ = true;
    completionItems_ = std::move(items);
    completionSelected_ = 0;
    // The length already typed, which acceptCompletion cuts off the chosen word.
    completionPrefix_ = prefix.size();
    // s counts from base, so base is added back to get a column of the line.
    completionCol_ = base + s;
    showCompletionList();
}

void EditorController::acceptCompletion(int index) {
    if (!completionOpen_ || index < 0 || index >= static_cast<int>(completionItems_.size())) return;
    // Copied first, because closeCompletion clears the list it comes from.
    std::string word = completionItems_[static_cast<std::size_t>(index)];
    closeCompletion();
    // Only the missing end goes in: "count" chosen after "cou" inserts "nt". The handler below
    // still gets the whole word.
    editing_.insertAtCaret(word.substr(completionPrefix_));
    if (onCompletionChosen) onCompletionChosen(word);
}

void EditorController::completionChosen(int index) {
    // The window calls this directly, not through keyDown, so it needs its own guard.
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
            // The choice wraps at both ends. Up adds n - 1, because -1 % n would be negative in
            // C++: with 5 items, 0 goes to 4. n is not zero, since a list is opened only with
            // items in it.
            completionSelected_ = (completionSelected_ + (key == vk::Up ? n - 1 : 1)) % n;
            completionCol_ = editing_.caret().col - completionPrefix_;
            showCompletionList();
            return true;
        case vk::Return:
        case vk::Tab:
            acceptCompletion(completionSelected_);
            refresh(true);
            return true;
        case vk::Escape: closeCompletion(); return true;
        // The list stays open and the key goes on to the key table; after the deletion keyDown
        // filters the list again by the shorter prefix.
        case vk::Back: return false;
        // Other keys close the list and still do their usual work, unlike Escape, which ends here.
        default: closeCompletion(); return false;
    }
}

bool EditorController::idle() {
    if (!settings_.completion) return false;
    // True while words remain to be counted, which tells the window that more idle calls are
    // wanted.
    return !doc_.words().buildSome(doc_.store(), kWordSlice);
}

std::string EditorController::invariantFault() const {
    std::string why = doc_.store().invariantFault();
    return why.empty() ? history_.invariantFault() : why;
}

// ---- the window's reports ----

std::size_t EditorController::lineIndex(std::size_t line) const {
    // The caret can lie beyond the text after a load, so it is clamped before its line is used.
    return doc_.offsetOfLine(line == SIZE_MAX ? doc_.clamp(editing_.caret()).line : line);
}

std::size_t EditorController::lineOfChar(std::size_t index) const {
    return index == SIZE_MAX ? doc_.clamp(editing_.caret()).line : doc_.lineOfOffset(index);
}

void EditorController::keyDown(int key, unsigned mods) {
    if (completionKey(key)) return;
    if (key != vk::Back) closeCompletion();
    // A load keeps the caret's line and column even when the new text is shorter. The commands
    // index lines by the caret, so it is brought into the text before any of them runs.
    editing_.clampToText();
    const Command command = commandFor(key, mods);
    const CommandRow& row = kCommands[static_cast<std::size_t>(command)];
    // Keys without a command end here, before the refresh, so they do not scroll the view.
    if (!row.run) return;
    // Must be set before run, as the bookmark commands read their digit from it.
    key_ = key;
    // Memory running out anywhere in the command is told here, once, in the command's words; every change
    // gets its memory before it touches the text, so nothing has changed.
    guarded(row.what, [&] {
        row.run(*this, (mods & kModShift) != 0);
        // Only an open list is updated, so Backspace never opens one. It runs inside the guard
        // because building the list needs memory too.
        if (command == Command::Backspace && completionOpen_) updateCompletion();
    });
    refresh(row.reveal);
}

void EditorController::charTyped(unsigned char c) {
    if (c < 32 || c == 127) return;  // Enter, Tab, Backspace and Ctrl+letter come as keys
    guarded("change the text", [&] {
        editing_.typeChar(c);
        // A word character opens or narrows the list; any other character ends the word and so the
        // list.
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
        // dragging_ is not set here, so small mouse movements after a double click do not change
        // the selected word.
        editing_.selectWordAt(p);
    } else {
        editing_.moveCaret(p, mods & kModShift);
        dragging_ = true;
    }
    refresh(true);
}

void EditorController::mouseDrag(int col, int row) {
    // Movement counts only after a press in the text started a drag.
    if (!dragging_) return;
    editing_.moveCaret(cellAt(col, row), true);
    refresh(true);
}

void EditorController::wheel(int delta) {
    // A positive delta means scrolling up, hence the sign; 120 is one notch and moves three lines.
    // Multiplying before dividing keeps smaller steps: 40 moves one line, while 40 / 120 alone
    // would be 0.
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
        // Vertically the line count is passed and setTop limits it; horizontally the command moves
        // on by one page.
        case A::Bottom: to = vertical ? static_cast<long>(doc_.lineCount()) : cur + page; break;
    }
    // Moves above the top or left of column 0 stop at 0 here, before the value becomes unsigned.
    std::size_t v = static_cast<std::size_t>(std::max(0L, to));
    if (vertical)
        view_.setTop(v);
    else
        view_.setLeft(v, editing_.caret().col);
    // Without reveal, since bringing the caret into view would undo the scrolling.
    refresh(false);
}

void EditorController::focusChanged(bool focused) {
    // A list left open would no longer get the keys that choose from it or close it.
    if (!focused) closeCompletion();
    refresh(false);
}

// ---- the view ----

void EditorController::refresh(bool reveal) {
    // Commands and loads may come before attach; there is nothing to draw then.
    if (!window_) return;
    const Pos caret = editing_.caret();
    if (reveal) view_.reveal(doc_.clamp(caret), rows(), cols());  // a caret beyond the text is shown at its end
    // Comes after reveal, which may change the top line and left column that are shown.
    view_.update(*window_, caret, rows(), cols());
}

void EditorController::paint(platform::DrawSurface& s) {
    auto [selFrom, selTo] = editing_.selection();
    view_.paint(s, rows(), cols(), selFrom, selTo);
}

}  // namespace vantrel::editor
