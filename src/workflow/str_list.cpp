// The string list's entries, text form and saving.
#include "workflow/str_list.h"

namespace vantrel {

void THIStrList::doAdd(TData& v, std::uint16_t) {
    entries_.push_back(text.readString(v, std::string()));
    onAdd.fire();
}

std::string THIStrList::textForm() const {
    std::size_t total = 0;
    for (const std::string& e : entries_) total += e.size() + 2;
    std::string out;
    out.reserve(total);
    for (const std::string& e : entries_) {
        out += e;
        out += "\r\n";
    }
    return out;
}

void THIStrList::doSave(TData& v, std::uint16_t) {
    const std::string path = fileName.readString(v, fileNameProperty_);
    if (path.empty()) return;
    const platform::FileWriteResult r = platform_.replaceFileContents(path, textForm());
    if (!r.ok) platform_.errorBox("Vantrel 0.2", "Cannot save \"" + path + "\".\r\n\r\n" + r.reason);
}

}  // namespace vantrel
