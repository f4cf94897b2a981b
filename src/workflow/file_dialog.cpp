// Running the open and save dialogs and reading back what they return.
#include "workflow/file_dialog.h"

#include <algorithm>

namespace vantrel {

using namespace platform;

namespace {

constexpr std::size_t kMultiSelectBuffer = 65520;
constexpr std::size_t kSingleBuffer = 262;
constexpr std::uint32_t kCommonFlags = kOfnExplorer | kOfnLongNames | kOfnEnableSizing;

std::string upToNul(const std::vector<char>& buffer) {
    const auto end = std::find(buffer.begin(), buffer.end(), '\0');
    return std::string(buffer.begin(), end);
}

}  // namespace

std::string dialogFilterBytes(const std::string& filterText) {
    std::string bytes = filterText;
    for (std::size_t i = 1; i < bytes.size(); ++i)
        if (bytes[i] == '|') bytes[i] = '\0';
    bytes += '\0';
    bytes += '\0';
    return bytes;
}

std::string multiSelectText(std::string_view buffer) {
    std::string text(buffer);
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\0') continue;
        if (i + 1 < text.size() && text[i + 1] == '\0') {
            text.resize(i);
            return text;
        }
        text[i] = '\r';
    }
    return text;  // no NUL was left
}

std::vector<std::string> splitEntries(std::string_view text) {
    std::vector<std::string> entries;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t cr = text.find('\r', start);
        if (cr == std::string_view::npos) {
            entries.emplace_back(text.substr(start));
            break;
        }
        entries.emplace_back(text.substr(start, cr - start));
        start = cr + 1;
        if (start < text.size() && text[start] == '\n') ++start;
    }
    return entries;
}

std::vector<std::string> parseMultiSelectBuffer(std::string_view buffer) {
    return splitEntries(multiSelectText(buffer));
}

std::vector<std::string> chosenFiles(std::string_view buffer, char separator) {
    std::vector<std::string> entries = parseMultiSelectBuffer(buffer);
    const bool cut = buffer.find(std::string_view("\0\0", 2)) == std::string_view::npos;
    if (cut && entries.size() <= 2) return {};  // nothing but the folder would be left
    if (cut) entries.pop_back();
    if (entries.size() == 1) return entries;
    std::vector<std::string> files;
    for (std::size_t i = 1; i < entries.size(); ++i) files.push_back(entries.front() + separator + entries[i]);
    return files;
}

bool lostCharacters(const std::string& path) { return path.find('?') != std::string::npos; }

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
    if (!object_) {
        object_.emplace(DialogObject{});
        object_->filterText = settings_.filter;
        object_->initialDir = settings_.initialDir;
        object_->title = settings_.title;
        object_->flags = flags_;
        object_->owner = ownerWindow_ ? ownerWindow_->nativeHandle() : nullptr;
    }
    object_->fileName = fileName.readString(v, settings_.fileName);

    FileDialogRequest request;
    request.save = save_;
    request.owner = object_->owner;
    request.hasFilter = !object_->filterText.empty();
    if (request.hasFilter) request.filter = dialogFilterBytes(object_->filterText);
    request.filterIndex = object_->filterIndex;
    request.file.assign(bufferSize_, '\0');
    const std::size_t keep = std::min(object_->fileName.size(), bufferSize_ - 1);
    std::copy_n(object_->fileName.begin(), keep, request.file.begin());
    request.initialDir = object_->initialDir;
    request.title = object_->title;
    request.flags = object_->flags;
    request.defExt.clear();

    if (!platform_.dialogs().runFileDialog(request)) {
        object_->fileName.clear();
        onCancel.fire();
        return;
    }
    object_->filterIndex = request.filterIndex;
    chosen(request.file);
}

THIODialog::THIODialog(std::string name, Platform& platform, MainWindow* owner, FileDialogSettings settings,
                       bool multiSelect, bool noValidate)
    : FileDialogElement(std::move(name), platform, owner, std::move(settings), false,
                        kCommonFlags | (multiSelect ? kOfnAllowMultiSelect : 0u) | (noValidate ? kOfnNoValidate : 0u),
                        multiSelect ? kMultiSelectBuffer : kSingleBuffer),
      multiSelect_(multiSelect) {}

void THIODialog::chosen(const std::vector<char>& buffer) {
    if (!multiSelect_) {
        object_->fileName = upToNul(buffer);
        fire(object_->fileName);
        return;
    }
    const std::string_view returned(buffer.data(), buffer.size());
    object_->fileName = multiSelectText(returned);
    const std::vector<std::string> files = chosenFiles(returned, platform_.paths().separator);
    if (splitEntries(object_->fileName).size() > 1) object_->fileName.clear();  // a folder and names
    for (const std::string& path : files) fire(path);
}

// A name that names no file ends its road here, and the user learns why: the editor, the boxes and
// "namen" stay as they were. Device names (the preset "nul" among them) go on and load nothing.
void THIODialog::fire(const std::string& path) {
    std::string why;
    if (lostCharacters(path))
        why = "its name holds characters outside the system's code page.";
    else if (namesNoFile && namesNoFile(path))
        why = "no such file.";
    if (!why.empty()) {
        platform_.windows().errorBox(settings_.messageCaption, "Cannot read \"" + path + "\": " + why);
        return;
    }
    onSelect.fire(TData::str(path));
}

THISDialog::THISDialog(std::string name, Platform& platform, MainWindow* owner, FileDialogSettings settings)
    : FileDialogElement(std::move(name), platform, owner, std::move(settings), true,
                        kCommonFlags | kOfnFileMustExist | kOfnHideReadOnly | kOfnOverwritePrompt | kOfnPathMustExist,
                        kSingleBuffer) {}

void THISDialog::chosen(const std::vector<char>& buffer) {
    object_->fileName = upToNul(buffer);
    onSelect.fire(TData::str(object_->fileName));
}

}  // namespace vantrel
