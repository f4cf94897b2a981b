// The string list's entries, text form and saving.
#include "workflow/str_list.h"

#include "runtime/line_text.h"
#include "runtime/out_of_memory.h"
#include "files/file_policy.h"

namespace vantrel {

void THIStrList::doAdd(TData& v, std::uint16_t) {
    TData entry = text.readText(v, std::string());
    entry.settle();
    entries_.push_back(std::move(entry));
    onAdd.fire();
}

std::string THIStrList::textForm() const { return linesText(entries_); }

std::vector<std::string> THIStrList::entries() const {
    std::vector<std::string> out;
    for (const TData& e : entries_) out.push_back(e.toText());
    return out;
}

void THIStrList::doSave(TData& v, std::uint16_t) {
    const std::string path = fileName.readString(v, fileNameProperty_);
    if (path.empty()) return;
    // The entries go one by one, each followed by CR LF, straight into the new file: the text form is
    // never built whole. Memory running out on the way leaves the disk as it was (the save policy
    // unwinds what it made) and is told here.
    platform::FileWriteResult r;
    if (!runWithMemory(platform_, caption, {"save \"", path, "\"."}, [&] {
            r = files::saveFile(platform_.fileSystem(), path,
                                [&](const files::PieceWriter& write) { return putLinesText(entries_, write); });
        }))
        return;
    if (!r.ok)
        platform_.windows().failureBox(caption, files::cannotSaveMessage(path, r),
                                       {"save", path, r.namesDevice ? "it names a device, not a file" : r.reason});
}

}  // namespace vantrel
