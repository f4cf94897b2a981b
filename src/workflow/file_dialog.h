// The open-file and save-file dialog elements and the parsing of what the dialog returns.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dialog_buffer.h"
#include "platform/platform.h"
#include "runtime/link.h"

namespace vantrel {

// How the Win32 dialog's bytes are built and read (platform/dialog_buffer.h), by their names here too.
using platform::chosenFiles;
using platform::dialogFilterBytes;
using platform::multiSelectText;
using platform::parseMultiSelectBuffer;
using platform::splitEntries;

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

    // After a successful run: fires what the run chose.
    virtual void chosen(const platform::FileDialogResult& result) = 0;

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
    void chosen(const platform::FileDialogResult& result) override;
    void fire(const std::string& path, bool throughCodePage);
};

class THISDialog : public FileDialogElement {
public:
    THISDialog(std::string name, platform::Platform& platform, platform::MainWindow* owner,
               FileDialogSettings settings);

private:
    void chosen(const platform::FileDialogResult& result) override;
};

}  // namespace vantrel
