// The editor's controller: turns the window's reports into commands on the text, the caret and the view.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "editor/completion.h"
#include "editor/document.h"
#include "editor/editing.h"
#include "editor/editor_view.h"
#include "editor/highlight.h"
#include "editor/key_commands.h"
#include "editor/text_store.h"
#include "editor/undo_history.h"
#include "platform/editor_window.h"
#include "platform/platform.h"

namespace vantrel::editor {

// What the element sets; the schema gives every value (none of them has a default of this program).
struct EditorSettings {
    std::string rules;
    bool highlight = false;
    int matchMode = 0;  // 0: ignore letter case by the user's locale; 1: respect it
    Attr font{0, 0};    // the editor font's colour and style (the element takes them from its font)
    Attr match{0, 0};   // what a matching rule starts from
    bool readOnly = false;
    bool overwrite = false;
    bool autoIndent = false;
    bool completion = false;
    int completionMinPrefix = 1;
    bool rightMargin = false;
    int marginColumn = 0;
    std::uint32_t marginColor = 0;
    bool focusOnTextChange = false;
    std::uint32_t background = platform::kColorWindow;
    void* clipboardOwner = nullptr;  // the window that owns what copy and cut put on the clipboard
};

// Only dispatches: keys, characters, the mouse and the list's choices become calls of the editing rules and
// of the view, and memory running out is caught once for each of them.
class EditorController : public platform::EditorWindowClient {
public:
    EditorController(platform::Platform& platform, EditorSettings settings);

    void attach(platform::EditorWindow& window);
    platform::EditorWindow* window() const { return window_; }

    // A whole-text change by a load: new lines, empty histories, stale completion words; caret
    // and selection keep their lines and columns and the view is clamped to the text. The old
    // text stays when the new one cannot be held (std::bad_alloc).
    void loadText(std::string bytes);
    void loadText(platform::ByteBuffer bytes);  // a file as it was read: the store keeps its buffer
    // A whole-text change by a clear: no lines, empty histories and words, caret at the start.
    void clearText();
    // After a whole-text change: focus (when the setting says so), caret into view, redraw.
    void showAfterTextChange();

    std::string text() const { return doc_.store().join(); }
    const TextStore& store() const { return doc_.store(); }
    const Document& document() const { return doc_; }
    Pos caret() const { return editing_.caret(); }
    Pos anchor() const { return editing_.anchor(); }
    std::size_t topLine() const { return view_.top(); }
    std::size_t leftColumn() const { return view_.left(); }
    bool overwrite() const { return editing_.overwrite(); }
    bool canUndo() const { return history_.canUndo(); }
    bool canRedo() const { return history_.canRedo(); }
    // What breaks the invariants of the text store or the undo history; empty when they hold (tests).
    std::string invariantFault() const;
    std::optional<std::size_t> bookmark(int digit) const { return doc_.bookmarks()[static_cast<std::size_t>(digit)]; }
    const CompletionWords& words() const { return doc_.words(); }
    std::string selectedText() const { return editing_.selectedText(); }
    void select(Pos anchor, Pos caret);

    // Reports to the element (its events), and a command that ran out of memory: what it was doing.
    std::function<void()> onEdited;
    std::function<void(const std::string&)> onCompletionChosen;
    std::function<void(int digit)> onBookmarkSet;
    std::function<void(bool vertical, int pos)> onScrolled;
    std::function<void(const std::string& what)> onOutOfMemory;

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
    bool idle() override;
    // Outside readers (WM_GETTEXT, EM_GETLINE and the rest) are answered by the document; the caret's line
    // (asked for as SIZE_MAX) is the controller's.
    std::size_t textLength() const override { return doc_.store().joinedSize(); }
    std::size_t copyText(char* out, std::size_t capacity) const override { return doc_.copyText(out, capacity); }
    std::size_t lineCount() const override { return std::max<std::size_t>(doc_.lineCount(), 1); }
    std::size_t lineIndex(std::size_t line) const override;
    std::size_t lineOfChar(std::size_t index) const override;
    std::size_t lineLength(std::size_t line) const override { return doc_.lineSize(line); }
    std::size_t copyLine(std::size_t line, char* out, std::size_t capacity) const override {
        return doc_.copyLine(line, out, capacity);
    }

    // A paste at least this large keeps its lines as slices of the pasted text instead of a copy each.
    static constexpr std::size_t kSlicedPaste = Editing::kSlicedPaste;
    // The bytes of text whose completion words one idle call counts: about a millisecond, also the longest a
    // key typed meanwhile waits for an idle call. A keystroke counts a smaller slice: its own wait.
    static constexpr std::size_t kWordSlice = 128u << 10;
    static constexpr std::size_t kKeyWordSlice = 32u << 10;

private:
    void afterLoad();  // what a load resets once the new text is in
    // A command of the key table: the controller, and whether Shift is held.
    using Handler = void (*)(EditorController&, bool shift);
    struct CommandRow {
        Handler run;
        bool reveal;       // scroll the caret into view afterwards
        const char* what;  // what it does, for the message when memory runs out ("Not enough memory to ...")
    };
    static const std::array<CommandRow, static_cast<std::size_t>(Command::Count)> kCommands;

    int rows() const;
    int cols() const;
    // Runs what one report of the window asks for (a key, a character, a choice from the list); if it finds no
    // memory, says so and changes nothing (every change gets its memory before it touches the text).
    template <class F>
    void guarded(const char* what, F&& f) {
        try {
            f();
        } catch (const std::bad_alloc&) {
            if (onOutOfMemory) onOutOfMemory(what);
        }
    }

    Pos cellAt(int col, int row) const;

    // The commands of the key table that reach beyond the editing rules: the view, the clipboard, the element.
    void pageUp(bool shift);
    void pageDown(bool shift);
    void copy();
    void cut();
    void paste();
    void toggleBookmark();

    bool completionKey(int key);
    void updateCompletion();
    void closeCompletion();
    void acceptCompletion(int index);
    void showCompletionList();

    void refresh(bool reveal);

    platform::Platform& platform_;
    EditorSettings settings_;
    ViewSettings viewSettings_;
    platform::EditorWindow* window_ = nullptr;
    Document doc_;
    UndoHistory history_{doc_};
    Colourer colourer_;
    EditorView view_{doc_.store(), colourer_, viewSettings_};
    Editing editing_{doc_, history_, {settings_.readOnly, settings_.overwrite, settings_.autoIndent}};
    int key_ = 0;  // the key of the command that runs
    bool dragging_ = false;
    bool completionOpen_ = false;
    std::vector<std::string> completionItems_;
    int completionSelected_ = 0;
    std::size_t completionPrefix_ = 0;
    std::size_t completionCol_ = 0;  // where the word being completed starts
};

}  // namespace vantrel::editor
