// The file-part element: the file name at the end of a path.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "runtime/link.h"

namespace vantrel {

// Everything after the last of the characters `ends` in path, or the whole path when it has none of them.
// Windows' rule (the default) ends a name at ":" or "\", and "/" is no separator there.
std::string fileNamePart(const std::string& path, std::string_view ends = ":\\");

class THIFilePartElm : public Element {
public:
    // ends: what ends a folder part in the platform's paths.
    explicit THIFilePartElm(std::string name, std::string_view ends = ":\\")
        : Element(std::move(name)), ends_(ends) {}

    // Fires onPart with the file name of the path, also when that name is empty; an empty
    // path fires nothing.
    void doPart(TData& v, std::uint16_t index);

    Event onPart;
    DataPoint path;  // unwired: the triggering value

private:
    std::string ends_;
};

}  // namespace vantrel
