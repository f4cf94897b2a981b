// Putting a text on the clipboard, call by call.
#include "workflow/clipboard.h"

namespace vantrel {

void THIClipboard::doPutText(TData& v, std::uint16_t) {
    const std::string t = text.readString(v, std::string());
    if (!platform_.clipboardOpen()) return;
    platform_.clipboardEmpty();
    if (!t.empty()) platform_.clipboardSetText(t);
    platform_.clipboardClose();
}

}  // namespace vantrel
