// The clipboard port: puts a text on the system clipboard.
#pragma once

#include <cstdint>
#include <string>

#include "platform/platform.h"
#include "shell/link.h"

namespace vantrel {

class THIClipboard : public Element {
public:
    THIClipboard(std::string name, platform::Platform& platform) : Element(std::move(name)), platform_(platform) {}

    // Replaces the clipboard's whole content with the text; an empty text leaves it empty,
    // and a clipboard held by another program is left untouched.
    void doPutText(TData& v, std::uint16_t index);

    DataPoint text;  // unwired: the triggering value

private:
    platform::Platform& platform_;
};

}  // namespace vantrel
