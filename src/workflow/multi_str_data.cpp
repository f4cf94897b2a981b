// Cutting a path into parts from its right-hand end.
#include "workflow/multi_str_data.h"

namespace vantrel {

std::string cutFromRight(std::string& working, const std::string& delimiter) {
    std::size_t at = std::string::npos;
    if (!delimiter.empty()) {
        at = working.rfind(delimiter);
        // With "/" as delimiter, "/a/b" gives "b", then "/a" whole, because the delimiter left
        // stands at 0.
        if (at == 0) at = std::string::npos;
    }
    std::string part;
    if (at == std::string::npos) {
        part.swap(working);
    } else {
        part = working.substr(at + delimiter.size());
        working.resize(at);
    }
    return part;
}

void THIMultiStrData::doSplit(TData& v, std::uint16_t) {
    std::string working = text.readString(v, std::string());
    // Once working is empty the remaining outputs still fire, each with an empty text: "a/b" on
    // three outputs gives "b", "a", "".
    for (const Event& e : out) e.fire(TData::str(cutFromRight(working, delimiter_)));
}

}  // namespace vantrel
