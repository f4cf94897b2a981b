// The one rule of which bytes are a definition (or a script, or an index) at all: text may hold a few
// stray control bytes, but a NUL byte or more than a few others (beyond TAB, LF and CR) make it none.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vantrel::game {

inline constexpr std::uint64_t kFewControlBytes = 8;

enum class NotADefinition { No, HoldsNul, ControlBytes };

inline NotADefinition definitionRule(std::uint64_t nuls, std::uint64_t controls) {
    if (nuls > 0) return NotADefinition::HoldsNul;
    if (controls > kFewControlBytes) return NotADefinition::ControlBytes;
    return NotADefinition::No;
}

// The rule over a whole text (its control bytes counted with the byte search).
NotADefinition definitionRule(std::string_view text);

// Why, as a message says it ("holds NUL bytes, not a definition"); empty for a text.
std::string whyNotADefinition(std::uint64_t nuls, std::uint64_t controls);

}  // namespace vantrel::game
