// The main window, edit box and push button elements.
#include "shell/visual.h"

namespace vantrel {

// Places aligned controls and turns the notifications of the native window, edit box and button
// into link events. Each element owns its control and hooks a callback that captures the element
// itself. The main form's start() opens the links and its close handling shuts them. The edit box
// can write its text without firing, which lets a link write back to the box that triggered it.
platform::Rect alignedRect(platform::Align align, const platform::Rect& d, int clientWidth, int clientHeight) {
    using platform::Align;
    switch (align) {
        case Align::Left: return {0, 0, d.width, clientHeight};
        case Align::Top: return {0, 0, clientWidth, d.height};
        case Align::Right: return {clientWidth - d.width, 0, d.width, clientHeight};
        case Align::Bottom: return {0, clientHeight - d.height, clientWidth, d.height};
        case Align::Client: return {0, 0, clientWidth, clientHeight};
        default: return d;
    }
}

THIMainForm::THIMainForm(std::string name, platform::Platform& platform, const platform::MainWindowSettings& settings)
    : Element(std::move(name)), window_(platform.windows().createMainWindow(settings)) {
    window_->onCloseRequest = [this] { return closeRequested(); };
    startList_.push_back([this] {
        onCreate.fire();
        window_->show();
    });
}

void THIMainForm::start() {
    window_->showTaskbarEntry();
    // Must precede the start list, whose onCreate event would otherwise reach nobody.
    Runtime::setLive(true);
    std::vector<std::function<void()>> list;
    // Emptying the member first makes each routine run once, even if start() is called again.
    list.swap(startList_);
    for (auto& routine : list) routine();
}

bool THIMainForm::closeRequested() {
    // A nonzero answer keeps the window open, and onClose is not fired.
    if (closeQuery.readInt() != 0) return false;
    // No other top-level window is owned by the main window, so there is none to close.
    onClose.fire();
    Runtime::setLive(false);  // nothing the teardown does may set off a chain
    return true;
}

THIEdit::THIEdit(std::string name, platform::Platform& platform, platform::MainWindow& parent,
                 const platform::ControlSettings& settings)
    : Element(std::move(name)) {
    platform::ControlSettings created = settings;
    std::string initial = created.text;
    // Held back so that the text is written only after onChange is hooked.
    created.text.clear();
    control_ = platform.windows().createEditBox(parent, created);
    control_->onChange = [this] { changed(); };
    // The notification of the initial text fires nothing and switches notification on.
    control_->setText(initial);
}

void THIEdit::changed() {
    if (notify_) onChange.fire(text(0));
    // Also runs after a silenced change, so one quiet write silences one notification.
    notify_ = true;
}

void THIEdit::doText(TData& v, std::uint16_t) {
    // Kept because writing the text can move the caret.
    const int caret = control_->caretIndex();
    const std::string value = setText.readString(v, std::string());
    control_->setText(value);
    control_->setCaretIndex(caret);
}

void THIEdit::doTextQuiet(TData& v, std::uint16_t index) {
    notify_ = false;
    doText(v, index);
}

TData THIEdit::text(std::uint16_t) const { return TData::str(control_->text()); }

THIButton::THIButton(std::string name, platform::Platform& platform, platform::MainWindow& parent,
                     const platform::ControlSettings& settings, TData clickValue)
    : Element(std::move(name)),
      control_(platform.windows().createPushButton(parent, settings)),
      clickValue_(std::move(clickValue)) {
    control_->onClick = [this] { onClick.fire(clickValue_); };
}

}  // namespace vantrel
