// Putting a text on the clipboard, call by call.
#include "workflow/clipboard.h"

#include "platform/clipboard_text.h"

namespace vantrel {

void THIClipboard::doPutText(TData& v, std::uint16_t) {
    const std::string t = text.readString(v, std::string());
    platform::putClipboardText(platform_.clipboard(), owner_ ? owner_->nativeHandle() : nullptr, t);
}

}  // namespace vantrel
