// The editor's keys: which command each key with its modifiers stands for.
#pragma once

#include <cstdint>

namespace vantrel::editor {

enum class Command : std::uint8_t {
    None,
    CharLeft, CharRight, WordLeft, WordRight, LineUp, LineDown, ScrollUp, ScrollDown, PageUp, PageDown,
    LineHome, LineEnd, TextHome, TextEnd,
    Backspace, DeleteForward, Enter, Tab, ToggleOverwrite,
    SelectAll, Copy, Cut, Paste, Undo, Redo,
    ToggleBookmark, GoToBookmark,
    Count
};

// The command of a key (a virtual-key code; letters and digits upper-case ASCII) with the modifier bits of
// platform::KeyMods; None for a key the editor leaves alone. Shift with a caret movement extends the selection.
Command commandFor(int key, unsigned mods);

}  // namespace vantrel::editor
