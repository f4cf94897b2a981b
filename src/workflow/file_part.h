// The file-part element: the file name at the end of a path.
#pragma once

#include <cstdint>
#include <string>

#include "runtime/link.h"

namespace vantrel {

// Everything after the last ":" or "\" of path, or the whole path when it has neither;
// "/" is no separator here.
std::string fileNamePart(const std::string& path);

class THIFilePartElm : public Element {
public:
    explicit THIFilePartElm(std::string name) : Element(std::move(name)) {}

    // Fires onPart with the file name of the path, also when that name is empty; an empty
    // path fires nothing.
    void doPart(TData& v, std::uint16_t index);

    Event onPart;
    DataPoint path;  // unwired: the triggering value
};

}  // namespace vantrel
