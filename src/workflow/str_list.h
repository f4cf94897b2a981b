// The string list: entries kept in order, added one at a time and saved to a file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "shell/link.h"

namespace vantrel {

class THIStrList : public Element {
public:
    THIStrList(std::string name, platform::Platform& platform, std::string fileName = std::string())
        : Element(std::move(name)), platform_(platform), fileNameProperty_(std::move(fileName)) {}

    // Appends the incoming text as one new last entry, then fires onAdd with none.
    void doAdd(TData& v, std::uint16_t index);
    // Replaces the named file's contents with the text form; an empty name does nothing,
    // a failure keeps the old file and tells the user.
    void doSave(TData& v, std::uint16_t index);

    // Every entry in order, each followed by CR LF; built in one pass.
    std::string textForm() const;
    const std::vector<std::string>& entries() const { return entries_; }

    Event onAdd;
    DataPoint text;      // unwired: the triggering value
    DataPoint fileName;  // unwired: the file-name property, else the triggering value

private:
    platform::Platform& platform_;
    std::string fileNameProperty_;
    std::vector<std::string> entries_;
};

}  // namespace vantrel
