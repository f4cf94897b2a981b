// The file name at the end of a path.
#include "workflow/file_part.h"

namespace vantrel {

std::string fileNamePart(const std::string& path, std::string_view ends) {
    const std::size_t at = path.find_last_of(ends);
    return at == std::string::npos ? path : path.substr(at + 1);
}

void THIFilePartElm::doPart(TData& v, std::uint16_t) {
    const std::string p = path.readString(v, std::string());
    if (p.empty()) return;
    onPart.fire(TData::str(fileNamePart(p, ends_)));
}

}  // namespace vantrel
