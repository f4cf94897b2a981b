// The string list: entries kept in order, added one at a time and saved to a file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "runtime/link.h"

namespace vantrel {

class THIStrList : public Element {
public:
    THIStrList(std::string name, platform::Platform& platform, std::string fileName = std::string())
        : Element(std::move(name)), platform_(platform), fileNameProperty_(std::move(fileName)) {}

    // Appends the incoming text as one new last entry, then fires onAdd with none. A big text that
    // came as shared blocks is kept as those blocks, not copied.
    void doAdd(TData& v, std::uint16_t index);
    // Replaces the named file's contents with the text form, written entry by entry; an empty name
    // does nothing; a failure, or memory running out, keeps the old file and tells the user.
    void doSave(TData& v, std::uint16_t index);

    // Every entry in order, each followed by CR LF.
    std::string textForm() const;
    std::size_t size() const { return entries_.size(); }
    // The entries' texts, copied: for looking at a small list.
    std::vector<std::string> entries() const;

    std::string caption;  // of the message boxes that tell the user about a failed save

    Event onAdd;
    DataPoint text;      // unwired: the triggering value
    DataPoint fileName;  // unwired: the file-name property, else the triggering value

private:
    platform::Platform& platform_;
    std::string fileNameProperty_;
    std::vector<TData> entries_;  // strings, plain or held by stable sources
};

}  // namespace vantrel
