// The open-file and save-file dialog elements and the parsing of what the dialog returns.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"
#include "runtime/link.h"

namespace vantrel {

// The filter bytes handed to the dialog: the filter text with a NUL appended and every "|"
// after the first character turned into NUL, closed by the terminating NUL ("All" gives
// 'A' 'l' 'l' NUL NUL).
std::string dialogFilterBytes(const std::string& filterText);

// A multi-select buffer as the dialog returns it: every NUL not directly followed by a
// second NUL becomes CR, up to the first double NUL or the buffer's end; the text up to the
// first remaining NUL (the whole buffer when none is left) is the dialog's file name.
std::string multiSelectText(std::string_view buffer);
// That text cut at each CR into entries (an LF right after a CR belongs to the break, no
// empty entry after a final break): one full path, or a folder followed by file names.
std::vector<std::string> splitEntries(std::string_view text);
// Both steps: what a fuzz target feeds with arbitrary bytes.
std::vector<std::string> parseMultiSelectBuffer(std::string_view buffer);
// The full paths a multi-select buffer names, in order: the one entry, or the folder joined with each
// name. A buffer the names filled without the closing double NUL was cut: its last name is incomplete,
// names no file and is dropped. separator: the platform's, between the folder and a name.
std::vector<std::string> chosenFiles(std::string_view buffer, char separator = '\\');

// A picked name in which the dialog put "?" for characters the ANSI code page cannot hold ("?" is in
// no file name); such a name cannot be read, and ends its road with a message.
bool lostCharacters(const std::string& path);

struct FileDialogSettings {
    std::string title;
    std::string filter;          // "|"-separated; empty: no filter
    std::string initialDir;
    std::string fileName;        // the preset name, put in at every opening
    std::string messageCaption;  // the caption of the message about a name that cannot be read
};

// What both dialogs share: the dialog object kept from the first run, the request built
// from it, and the cancel path.
class FileDialogElement : public Element {
public:
    // Shows the dialog; fires onSelect once per chosen file, or onCancel with none.
    void doExecute(TData& v, std::uint16_t index);

    // The dialog object's filter index: 0 until the first run, then the one last returned.
    std::uint32_t filterIndex() const { return object_ ? object_->filterIndex : 0; }
    // The dialog object's file name after the last run.
    std::string currentFileName() const { return object_ ? object_->fileName : std::string(); }

    Event onSelect;
    Event onCancel;
    DataPoint fileName;  // unwired: the preset name

protected:
    FileDialogElement(std::string name, platform::Platform& platform, platform::MainWindow* owner,
                      FileDialogSettings settings, bool save, std::uint32_t flags, std::size_t bufferSize);

    // The dialog returned buffer after a successful run; fires what the run chose.
    virtual void chosen(const std::vector<char>& buffer) = 0;

    struct DialogObject {
        std::string filterText;
        std::uint32_t filterIndex = 0;
        std::string initialDir;
        std::string title;
        std::uint32_t flags = 0;
        void* owner = nullptr;
        std::string fileName;
    };
    std::optional<DialogObject> object_;  // created on the first run, kept to the end
    platform::Platform& platform_;
    FileDialogSettings settings_;

private:
    platform::MainWindow* ownerWindow_;
    bool save_;
    std::uint32_t flags_;
    std::size_t bufferSize_;
};

class THIODialog : public FileDialogElement {
public:
    THIODialog(std::string name, platform::Platform& platform, platform::MainWindow* owner,
               FileDialogSettings settings, bool multiSelect, bool noValidate);

    // Whether a chosen name names no file (nothing is there, or a folder): a name typed by hand with a
    // slip must not move the source folder and the remembered name to a place nothing was loaded from,
    // so its road ends with a message. Unset: every name goes on.
    std::function<bool(const std::string& path)> namesNoFile;

private:
    void chosen(const std::vector<char>& buffer) override;
    void fire(const std::string& path);
    bool multiSelect_;
};

class THISDialog : public FileDialogElement {
public:
    THISDialog(std::string name, platform::Platform& platform, platform::MainWindow* owner,
               FileDialogSettings settings);

private:
    void chosen(const std::vector<char>& buffer) override;
};

}  // namespace vantrel
