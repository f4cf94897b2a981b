// The clipboard port: puts a text on the system clipboard.
#pragma once

#include <cstdint>
#include <string>

#include "platform/platform.h"
#include "runtime/link.h"

namespace vantrel {

class THIClipboard : public Element {
public:
    // owner: the window that owns the clipboard after the text is put there (the main window).
    THIClipboard(std::string name, platform::Platform& platform, platform::MainWindow* owner)
        : Element(std::move(name)), platform_(platform), owner_(owner) {}

    // Replaces the clipboard's whole content with the text; an empty text leaves it empty,
    // and a clipboard held by another program is left untouched.
    void doPutText(TData& v, std::uint16_t index);

    DataPoint text;  // unwired: the triggering value

private:
    platform::Platform& platform_;
    platform::MainWindow* owner_;
};

}  // namespace vantrel
