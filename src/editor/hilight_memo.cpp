// The highlighting editor element: what the workflow's links call, on top of the controller.
#include "editor/hilight_memo.h"

#include <new>

namespace vantrel {

THIhilightMemo::THIhilightMemo(std::string name, platform::Platform& platform, platform::MainWindow& parent,
                               const platform::ControlSettings& settings)
    : Element(std::move(name)), platform_(platform), parent_(parent), settings_(settings) {}

THIhilightMemo::~THIhilightMemo() {
    window_.reset();  // the window reports to the controller until it is gone
    controller_.reset();
}

void THIhilightMemo::create() {
    // The text starts from the editor's own font and background.
    const platform::TFontRec& f = settings_.font;
    settings.font = {f.color, static_cast<std::uint8_t>((f.bold ? editor::kBold : 0) | (f.italic ? editor::kItalic : 0) |
                                                        (f.underline ? editor::kUnderline : 0) |
                                                        (f.strikeOut ? editor::kStrikeOut : 0))};
    settings.background = settings_.color;
    settings.clipboardOwner = parent_.nativeHandle();
    controller_ = std::make_unique<editor::EditorController>(platform_, settings);
    controller_->onEdited = [this] {
        if (onChange.connected()) onChange.fire(TData::str(controller_->text()));
    };
    controller_->onCompletionChosen = [this](const std::string& w) { onCompletion.fire(TData::str(w)); };
    controller_->onBookmarkSet = [this](int d) { onBookmark.fire(TData::integer(d)); };
    controller_->onScrolled = [this](bool vertical, int pos) { (vertical ? onVScroll : onHScroll).fire(TData::integer(pos)); };
    controller_->onOutOfMemory = [this](const std::string& what) {
        platform_.windows().errorBox(messageCaption, "Not enough memory to " + what + ".");
    };
    window_ = platform_.windows().createEditorWindow(parent_, settings_, *controller_);
    controller_->attach(*window_);
}

void THIhilightMemo::doLoad(TData& v, std::uint16_t) {
    std::string path = fileName.readString(v, defaultFileName);
    if (!readFile) return;
    // Memory running out goes on as std::bad_alloc, to the road that loads: the old text is kept
    // until the new one is complete, so it is still there.
    platform::FileReadResult r = readFile(path, largestFile);
    using S = platform::FileReadResult::Status;
    if (r.status == S::NotAFile) return;
    if (r.status == S::TooLarge) {
        r.status = S::Failed;
        r.reason = "The file holds " + std::to_string(r.size) + " bytes; the editor loads files of up to " +
                   std::to_string(largestFile) + " bytes.";
    }
    if (r.status == S::Failed) {
        // A file that cannot be read must not wipe the editor: the user's text stays.
        platform_.windows().errorBox(messageCaption, "Cannot read \"" + path + "\".\r\n\r\n" + r.reason);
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

TData THIhilightMemo::text(std::uint16_t) {
    // The text read in place from the store: untouched runs of lines as slices of the loaded bytes,
    // nothing joined unless a reader wants the text whole. The source sees the live store, so it is
    // an unstable one: the runtime reads it within the data-point reading that asked for it, and a
    // copy of the value holds the joined text instead, so no source outlives the reading or sees
    // the store change. Only the loaded bytes, which never change, may be kept beyond it.
    class StoreText final : public TextSource {
    public:
        explicit StoreText(const editor::TextStore& store) : store_(store) {}
        std::size_t size() const override { return store_.joinedSize(); }
        bool forEachChunk(const ChunkVisitor& f) const override {
            bool going = true;
            store_.forEachChunk([&](std::string_view piece) {
                if (going) going = f(piece);
            });
            return going;
        }
        bool stable() const override { return false; }
        // The loaded bytes never change, so a reader may keep the runs of them it was handed.
        KeptBytes keptBytes() const override { return {store_.loadedKeeper(), store_.loadedBytes()}; }

    private:
        const editor::TextStore& store_;
    };
    return TData::text(std::make_shared<StoreText>(controller_->store()));
}

}  // namespace vantrel
