// The include lines of a module's index, over the one block reader.
#include "game/module_index.h"

#include "game/blocks.h"
#include "game/definition_rule.h"
#include "text/byte_search.h"

namespace vantrel::game {

namespace {

// Finds the IncludeFile lines of an index text through the block reader. includeValues() takes
// them as they are; readIndexIncludes() first refuses a text by its opening bytes or control
// bytes, then one with a control byte in a value.
template <class Each>
void eachInclude(std::string_view text, Each each) {
    BlockReader r(text);
    for (PropertyLine l; r.next(l);)
        if (l.key == "IncludeFile" && !l.value.empty()) each(l);
}

}  // namespace

std::vector<std::string> includeValues(std::string_view text) {
    std::vector<std::string> out;
    eachInclude(text, [&](const PropertyLine& l) { out.emplace_back(l.value); });
    return out;
}

IndexIncludes readIndexIncludes(std::string_view text) {
    IndexIncludes r;
    // Looked at before the NUL count: plain letters in UTF-16 hold NUL bytes, and the message
    // would name those instead of the encoding.
    if (text.substr(0, 2) == "\xFF\xFE" || text.substr(0, 2) == "\xFE\xFF")
        return r.problem = "is UTF-16 text, which the game does not read; refused", r;
    if (text.substr(0, 3) == "\xEF\xBB\xBF")
        return r.problem = "begins with a UTF-8 byte-order mark, which the game reads as part of its first line; refused", r;
    std::size_t nuls = 0, controls = 0;
    countControlBytes(text, nuls, controls);
    if (const std::string why = whyNotADefinition(nuls, controls); !why.empty()) return r.problem = why + "; refused", r;
    eachInclude(text, [&](const PropertyLine& l) {
        if (!r.problem.empty()) return;
        // TAB counts here too, though definitionRule() lets it pass. Without the cast, UTF-8 bytes
        // above 127 would be negative where char is signed, and be refused.
        for (const char c : l.value)
            if (static_cast<unsigned char>(c) < 32 || c == 127) {
                r.problem = "line " + std::to_string(l.number) + ": an IncludeFile value holds a control byte; refused";
                return;
            }
        r.values.emplace_back(l.value);
    });
    if (!r.problem.empty()) r.values.clear();
    return r;
}

}  // namespace vantrel::game
