// Which bytes are no definition, in one place.
#include "game/definition_rule.h"

#include "text/byte_search.h"

namespace vantrel::game {

// Counts the NUL and control bytes of a text once and puts both counts to the header's rule, so
// this form and the one taking counts share one limit.
NotADefinition definitionRule(std::string_view text) {
    std::size_t nuls = 0, controls = 0;
    countControlBytes(text, nuls, controls);
    return definitionRule(nuls, controls);
}

// With no NUL, 9 control bytes give a message and 8 an empty string.
std::string whyNotADefinition(std::uint64_t nuls, std::uint64_t controls) {
    switch (definitionRule(nuls, controls)) {
        case NotADefinition::HoldsNul: return "holds NUL bytes, not a definition";
        case NotADefinition::ControlBytes: return "holds " + std::to_string(controls) + " control bytes, not a text";
        case NotADefinition::No: break;
    }
    return {};
}

}  // namespace vantrel::game
