// The visual elements' common part and the three shell elements: the main window, the edit
// box and the push button.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "runtime/link.h"

namespace vantrel {

// Where a control lies for its Align setting, given its designed rectangle and the parent's
// real client area: bottom keeps the height and spans the width along the bottom edge.
platform::Rect alignedRect(platform::Align align, const platform::Rect& designed, int clientWidth,
                           int clientHeight);

// The main window: caption, frame, start list, close handling.
class THIMainForm : public Element {
public:
    THIMainForm(std::string name, platform::Platform& platform, const platform::MainWindowSettings& settings);

    // Makes the taskbar entry visible, makes the link runtime live and runs the start list.
    void start();

    platform::MainWindow& window() { return *window_; }

    Event onCreate;
    Event onClose;
    DataPoint closeQuery;

private:
    bool closeRequested();

    std::unique_ptr<platform::MainWindow> window_;
    std::vector<std::function<void()>> startList_;
};

// A single-line edit box with a change-notification switch.
// Invariant: the switch is off only between a quiet set-text and the notification its write causes.
class THIEdit : public Element {
public:
    THIEdit(std::string name, platform::Platform& platform, platform::MainWindow& parent,
            const platform::ControlSettings& settings);

    void doText(TData& v, std::uint16_t index);       // set-text
    void doTextQuiet(TData& v, std::uint16_t index);  // quiet set-text
    TData text(std::uint16_t index) const;

    Event onChange;
    Event onEnter;      // unconnected in this program
    DataPoint setText;  // unconnected: set-text takes the triggering value

    platform::EditBox& control() { return *control_; }

private:
    void changed();

    std::unique_ptr<platform::EditBox> control_;
    bool notify_ = false;
};

// A push button that hands on a copy of its click value with every click.
class THIButton : public Element {
public:
    THIButton(std::string name, platform::Platform& platform, platform::MainWindow& parent,
              const platform::ControlSettings& settings, TData clickValue);

    Event onClick;

private:
    std::unique_ptr<platform::PushButton> control_;
    TData clickValue_;
};

}  // namespace vantrel
