// The editor's view: which lines and columns the window shows, the scroll bars and caret it is given, and the
// painting of the visible cells, with colouring checkpoints on long lines.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "editor/document.h"
#include "editor/highlight.h"
#include "platform/editor_window.h"

namespace vantrel::editor {

struct ViewSettings {
    bool rightMargin = false;
    int marginColumn = 0;
    std::uint32_t marginColor = 0;
    std::uint32_t background = platform::kColorWindow;
};

// Invariant: top() names a line of the text (0 when it has none).
class EditorView {
public:
    EditorView(const TextStore& store, const Colourer& colourer, const ViewSettings& settings)
        : store_(store), colourer_(colourer), settings_(settings) {}

    std::size_t top() const { return top_; }
    std::size_t left() const { return left_; }
    // Each reports a change of its position through onScrolled.
    void setTop(std::size_t top);
    void setLeft(std::size_t left, std::size_t caretCol);
    // Scrolls so that the caret (shown at the end of the text when it lies beyond) is visible.
    void reveal(Pos caret, int rows, int cols);
    // Gives the window its scroll bars and caret and asks it to paint.
    void update(platform::EditorWindow& window, Pos caret, int rows, int cols);
    void paint(platform::DrawSurface& s, int rows, int cols, Pos selFrom, Pos selTo);
    // After a whole-text change: the checkpoints belong to lines that are gone.
    void forgetLines() { longLines_ = {}; }
    // Line `line` changed from cell `col` on and is still the same line: its colouring checkpoints before the
    // change (far enough for the rules' look ahead) stay, now in the cells of its edited form.
    void lineChangedFrom(std::size_t line, std::size_t col);

    std::function<void(bool vertical, int pos)> onScrolled;

private:
    struct Checkpoint {
        ColourState state;
        std::size_t col = 0;
    };
    struct LongLine {
        std::uint64_t key = ~0ull;
        std::size_t line = SIZE_MAX;
        std::vector<Checkpoint> points;
        bool inCells = false;  // the points' positions are the line's cells (its edited form)
    };
    static constexpr std::size_t kLongLine = 2048;
    static constexpr std::size_t kCheckpointStep = 4096;

    // What a paint colours of a line: bytes [base, base + bytes.size()) of its stored bytes (a slice, TABs and
    // all) or of its cells (any other line, which shows no TAB), and where the line ends in the same count.
    struct Stretch {
        std::string_view bytes;
        std::size_t base = 0, end = 0;
    };
    Stretch stretch(std::size_t line, std::size_t from, std::size_t to, std::string& buf) const;
    template <class OnRun>
    void colourIn(const Stretch& s, ColourState& st, std::size_t to, OnRun&& onRun) const;
    const Checkpoint& checkpointFor(std::size_t line, std::size_t col);
    void paintLine(platform::DrawSurface& s, std::size_t line, int row, int cols, Pos selFrom, Pos selTo);
    bool longForMargin(std::size_t line) const;

    const TextStore& store_;
    const Colourer& colourer_;
    const ViewSettings& settings_;
    std::size_t top_ = 0, left_ = 0;
    std::array<LongLine, 64> longLines_{};
};

}  // namespace vantrel::editor
