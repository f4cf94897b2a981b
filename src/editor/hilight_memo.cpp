// The highlighting editor element: what the workflow's links call, on top of the controller.
#include "editor/hilight_memo.h"

namespace vantrel {

THIhilightMemo::THIhilightMemo(std::string name, platform::Platform& platform, platform::MainWindow& parent,
                               const platform::ControlSpec& spec)
    : Element(std::move(name)), platform_(platform), parent_(parent), spec_(spec) {}

THIhilightMemo::~THIhilightMemo() {
    window_.reset();  // the window reports to the controller until it is gone
    controller_.reset();
}

void THIhilightMemo::create() {
    // The text starts from the editor's own font and background.
    const platform::TFontRec& f = spec_.font;
    settings.font = {f.color, static_cast<std::uint8_t>((f.bold ? editor::kBold : 0) | (f.italic ? editor::kItalic : 0) |
                                                        (f.underline ? editor::kUnderline : 0) |
                                                        (f.strikeOut ? editor::kStrikeOut : 0))};
    settings.background = spec_.color;
    controller_ = std::make_unique<editor::EditorController>(platform_, settings);
    controller_->onEdited = [this] {
        if (onChange.connected()) onChange.fire(TData::str(controller_->text()));
    };
    controller_->onCompletionChosen = [this](const std::string& w) { onCompletion.fire(TData::str(w)); };
    controller_->onBookmarkSet = [this](int d) { onBookmark.fire(TData::integer(d)); };
    controller_->onScrolled = [this](bool vertical, int pos) { (vertical ? onVScroll : onHScroll).fire(TData::integer(pos)); };
    window_ = platform_.createEditorWindow(parent_, spec_, *controller_);
    controller_->attach(*window_);
}

void THIhilightMemo::doLoad(TData& v, std::uint16_t) {
    std::string path = fileName.readString(v, defaultFileName);
    platform::FileReadResult r = platform_.readFile(path, largestFile);
    using S = platform::FileReadResult::Status;
    if (r.status == S::NotAFile) return;
    if (r.status == S::TooLarge) {
        r.status = S::Failed;
        r.reason = "The file holds " + std::to_string(r.size) + " bytes; the editor loads files of up to " +
                   std::to_string(largestFile) + " bytes.";
    }
    if (r.status == S::Failed) {
        // A file that cannot be read must not wipe the editor: the user's text stays.
        platform_.errorBox("Vantrel 0.2", "Cannot read \"" + path + "\".\r\n\r\n" + r.reason);
        return;
    }
    controller_->loadText(std::move(r.bytes));
    controller_->showAfterTextChange();
    onChange.fire(TData::none());
}

void THIhilightMemo::doClear(TData&, std::uint16_t) {
    controller_->clearText();
    onChange.fire(TData::str(std::string()));
    controller_->showAfterTextChange();
}

TData THIhilightMemo::text(std::uint16_t) { return TData::str(controller_->text()); }

}  // namespace vantrel
