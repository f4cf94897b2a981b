// The clipboard on Qt: the text as UTF-8, set and read whole.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace vantrel::platform::qt {

// Qt's clipboard needs no opening: a text is put on it in one call; open always succeeds, empty and setText change
// it at once.
class QtClipboard : public Clipboard {
public:
    bool putText(void*, const std::string& text) override;
    bool open(void*) override { return true; }
    void empty() override;
    bool setText(const std::string& text) override;
    void close() override {}
    void readText(const std::function<void(std::string_view)>& read) override;
};

}  // namespace vantrel::platform::qt
