// THIhilightMemo: the highlighting editor element, its work points, value getter and events.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "editor/editor_controller.h"
#include "platform/editor_window.h"
#include "platform/platform.h"
#include "runtime/link.h"

namespace vantrel {

// The schema sets `settings` and the other properties and then calls create(), which takes the
// text's colour, style and background from the control's font and colour.
class THIhilightMemo : public Element {
public:
    THIhilightMemo(std::string name, platform::Platform& platform, platform::MainWindow& parent,
                   const platform::ControlSettings& settings);
    ~THIhilightMemo() override;

    void create();

    // Work points.
    // Loads the named file; a file that cannot be read is told and changes nothing. Memory running
    // out throws std::bad_alloc with the old text still there, for the road that loads to tell.
    void doLoad(TData& v, std::uint16_t index);
    void doClear(TData& v, std::uint16_t index);
    // Value getter: the whole text, each line followed by CR LF.
    TData text(std::uint16_t index);

    editor::EditorSettings settings;
    std::string defaultFileName;  // empty: the path always comes with the call
    platform::FileReader readFile;  // how a load reads its file; unset: nothing loads
    std::string messageCaption;   // of the message boxes the element shows
    // The largest file a load takes (1 GB). A larger one is refused with a message and the text
    // stays: "GO!" then needs about four more copies of it, and the view a line index besides.
    static constexpr std::size_t kLargestFile = std::size_t{1} << 30;
    std::size_t largestFile = kLargestFile;

    DataPoint fileName;  // unconnected here
    Event onChange;      // after a load (none), a clear and each edit (the whole text)
    Event onCompletion;  // the word taken from the completion list
    Event onBookmark;    // the digit of a bookmark set
    Event onVScroll, onHScroll;

    // For tests and the window: the controller that the window reports to.
    editor::EditorController& controller() { return *controller_; }
    platform::EditorWindow* window() const { return window_.get(); }

private:
    platform::Platform& platform_;
    platform::MainWindow& parent_;
    platform::ControlSettings settings_;
    std::unique_ptr<editor::EditorController> controller_;
    std::unique_ptr<platform::EditorWindow> window_;
};

}  // namespace vantrel
