// Running the open and save dialogs and reading back what they return.
#include "workflow/file_dialog.h"

#include <algorithm>

namespace vantrel {

using namespace platform;

namespace {

constexpr std::size_t kMultiSelectBuffer = 65520;
constexpr std::size_t kSingleBuffer = 262;
constexpr std::uint32_t kCommonFlags = kOfnExplorer | kOfnLongNames | kOfnEnableSizing;

}  // namespace

bool lostCharacters(const std::string& path) { return path.find('?') != std::string::npos; }

// Only stores what the derived dialog passes in. The platform is held by reference and the owner
// by pointer, so both must outlive the element; a null owner gives a dialog without an owner
// window.
FileDialogElement::FileDialogElement(std::string name, Platform& platform, MainWindow* owner,
                                     FileDialogSettings settings, bool save, std::uint32_t flags,
                                     std::size_t bufferSize)
    : Element(std::move(name)),
      platform_(platform),
      settings_(std::move(settings)),
      ownerWindow_(owner),
      save_(save),
      flags_(flags),
      bufferSize_(bufferSize) {}

void FileDialogElement::doExecute(TData& v, std::uint16_t) {
    // The settings are copied once, so later runs reuse this title, folder, filter and owner
    // handle. From then on only the file name and the filter index change.
    if (!object_) {
        object_.emplace(DialogObject{});
        object_->filterText = settings_.filter;
        object_->initialDir = settings_.initialDir;
        object_->title = settings_.title;
        object_->flags = flags_;
        object_->owner = ownerWindow_ ? ownerWindow_->nativeHandle() : nullptr;
    }
    // Set again on every run, so a name picked last time is not offered again by itself.
    object_->fileName = fileName.readString(v, settings_.fileName);

    FileDialogRequest request;
    request.save = save_;
    request.owner = object_->owner;
    request.title = object_->title;
    request.filter = object_->filterText;
    request.filterIndex = object_->filterIndex;
    request.initialDir = object_->initialDir;
    request.presetName = object_->fileName;
    request.flags = object_->flags;
    request.capacity = bufferSize_;

    FileDialogResult result;
    if (!platform_.dialogs().runFileDialog(request, result)) {
        // After a cancel currentFileName() is empty, while the filter index keeps its earlier
        // value. The name is cleared before the event so that its receivers already see this.
        object_->fileName.clear();
        onCancel.fire();
        return;
    }
    // Stored before chosen() fires anything, so receivers read the new index; the next request
    // starts from it.
    object_->filterIndex = result.filterIndex;
    chosen(result);
}

// With multiSelect the flags gain kOfnAllowMultiSelect and the capacity is 65520 instead of 262;
// noValidate changes the flags alone.
THIODialog::THIODialog(std::string name, Platform& platform, MainWindow* owner, FileDialogSettings settings,
                       bool multiSelect, bool noValidate)
    : FileDialogElement(std::move(name), platform, owner, std::move(settings), false,
                        kCommonFlags | (multiSelect ? kOfnAllowMultiSelect : 0u) | (noValidate ? kOfnNoValidate : 0u),
                        multiSelect ? kMultiSelectBuffer : kSingleBuffer) {}

void THIODialog::chosen(const FileDialogResult& result) {
    object_->fileName = result.fileName;
    // Each path is judged by itself: if the second of three names no file, the first and third
    // still reach onSelect.
    for (const std::string& path : result.paths) fire(path, result.throughCodePage);
}

// A name that names no file ends its road here, and the user learns why: the editor, the boxes and
// "namen" stay as they were. Device names (the preset "nul" among them) go on and load nothing.
void THIODialog::fire(const std::string& path, bool throughCodePage) {
    std::string why;
    // Asked first, so a name spoiled by the code page gets this reason and not "no such file". A
    // "?" in a path that did not come through the code page is no ground for refusal here.
    if (throughCodePage && lostCharacters(path))
        why = "its name holds characters outside the system's code page";
    else if (namesNoFile && namesNoFile(path))
        why = "no such file";
    if (!why.empty()) {
        platform_.windows().failureBox(settings_.messageCaption, "Cannot read \"" + path + "\": " + why + ".",
                                       {"read", path, why});
        return;
    }
    onSelect.fire(TData::str(path));
}

THISDialog::THISDialog(std::string name, Platform& platform, MainWindow* owner, FileDialogSettings settings)
    : FileDialogElement(std::move(name), platform, owner, std::move(settings), true,
                        kCommonFlags | kOfnFileMustExist | kOfnHideReadOnly | kOfnOverwritePrompt | kOfnPathMustExist,
                        kSingleBuffer) {}

// Fires exactly once, with the returned name; the list of paths is not read.
void THISDialog::chosen(const FileDialogResult& result) {
    object_->fileName = result.fileName;
    onSelect.fire(TData::str(object_->fileName));
}

}  // namespace vantrel
