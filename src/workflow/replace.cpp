// The replace rules of the replacer.
#include "workflow/replace.h"

namespace vantrel {

std::string replaceAll(std::string_view text, std::string_view search, std::string_view replacement,
                       const std::function<bool()>& veto) {
    if (text.empty()) return std::string();
    if (search.empty()) return std::string(text);
    std::string out;
    std::size_t size = text.size();
    if (!veto && replacement.size() > search.size()) {
        // Growing text: count the matches first, so that the output is allocated once.
        std::size_t matches = 0;
        for (std::size_t at = text.find(search); at != std::string_view::npos; at = text.find(search, at + search.size()))
            ++matches;
        size += matches * (replacement.size() - search.size());
    }
    out.reserve(size);
    std::size_t copied = 0;  // text before this is already in out
    std::size_t from = 0;
    for (;;) {
        const std::size_t at = text.find(search, from);
        if (at == std::string_view::npos) break;
        if (veto && veto()) {
            from = at + 1;
            continue;
        }
        out.append(text.substr(copied, at - copied));
        out.append(replacement);
        copied = from = at + search.size();
    }
    out.append(text.substr(copied));
    return out;
}

void THIReplace::doReplace(TData& v, std::uint16_t) {
    const std::string t = text.readString(v, std::string());
    const std::string s = search.readString(v, searchProperty_);
    const std::string r = replacement.readString(v, replacementProperty_);
    std::function<bool()> askVeto;
    if (veto.connected()) askVeto = [this] { return veto.readInt() != 0; };
    onResult.fire(TData::str(replaceAll(t, s, r, askVeto)));
}

}  // namespace vantrel
