// The key table: the first row that matches a key and its modifiers gives its command.
#include "editor/key_commands.h"

#include "platform/editor_window.h"

namespace vantrel::editor {

namespace {

namespace vk = platform::vk;

// Finds a key's command by a linear scan of a constant table, where a row's demands on Ctrl and on
// Shift must both be met. Row order is part of the meaning, since a narrow row has to stand before
// a wider one for the same key. Ctrl with a digit is settled before the scan, so the table has no
// digit rows.
enum class Need : std::uint8_t { Off, On, Any };

struct KeyRow {
    int key;
    Need ctrl, shift;
    Command command;
};

constexpr Need Off = Need::Off, On = Need::On, Any = Need::Any;

// Ctrl+Shift+Z meets the Redo row first; placed after the Undo row, which takes any Shift, it
// could not be reached. Ctrl+Shift+Insert pastes because Paste stands before Copy.
constexpr KeyRow kKeys[] = {
    {vk::Left, Off, Any, Command::CharLeft},       {vk::Left, On, Any, Command::WordLeft},
    {vk::Right, Off, Any, Command::CharRight},     {vk::Right, On, Any, Command::WordRight},
    {vk::Up, Off, Any, Command::LineUp},           {vk::Up, On, Any, Command::ScrollUp},
    {vk::Down, Off, Any, Command::LineDown},       {vk::Down, On, Any, Command::ScrollDown},
    {vk::Prior, Any, Any, Command::PageUp},        {vk::Next, Any, Any, Command::PageDown},
    {vk::Home, On, Any, Command::TextHome},        {vk::Home, Off, Any, Command::LineHome},
    {vk::End, On, Any, Command::TextEnd},          {vk::End, Off, Any, Command::LineEnd},
    {vk::Insert, Any, On, Command::Paste},         {vk::Insert, On, Any, Command::Copy},
    {vk::Insert, Any, Any, Command::ToggleOverwrite},
    {vk::Delete, Any, On, Command::Cut},           {vk::Delete, Any, Any, Command::DeleteForward},
    {vk::Back, Any, Any, Command::Backspace},      {vk::Return, Any, Any, Command::Enter},
    {vk::Tab, Any, Any, Command::Tab},
    {'A', On, Any, Command::SelectAll},            {'C', On, Any, Command::Copy},
    {'X', On, Any, Command::Cut},                  {'V', On, Any, Command::Paste},
    {'Z', On, On, Command::Redo},                  {'Z', On, Any, Command::Undo},
    {'Y', On, Any, Command::Redo},
};

bool fits(Need need, bool held) { return need == Need::Any || (need == Need::On) == held; }

}  // namespace

Command commandFor(int key, unsigned mods) {
    const bool ctrl = mods & platform::kModCtrl, shift = mods & platform::kModShift;
    // Ctrl+3 goes to a bookmark and Ctrl+Shift+3 toggles one. The result does not carry the digit.
    if (ctrl && key >= '0' && key <= '9') return shift ? Command::ToggleBookmark : Command::GoToBookmark;
    for (const KeyRow& r : kKeys)
        if (r.key == key && fits(r.ctrl, ctrl) && fits(r.shift, shift)) return r.command;
    return Command::None;
}

}  // namespace vantrel::editor
