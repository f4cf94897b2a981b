// Fuzzes the reference rules of the check command: which words of a definition (as the game's reader
// finds them) or a script name files. Field 0's first byte picks the rules (even: a definition, odd: a script); field 1 is the text.
#include <algorithm>

#include "cli/check.h"
#include "fuzz_input.h"

using vantrel::cli::Reference;
using vantrel::fuzz::Fields;

namespace {

// Lines as the game counts them: a lone CR ends one too (in a script only LF does).
std::size_t lineCount(const std::string& text, bool script) {
    std::size_t n = 1;
    for (std::size_t k = 0; k < text.size(); ++k)
        n += text[k] == '\n' || (!script && text[k] == '\r' && (k + 1 == text.size() || text[k + 1] != '\n'));
    return n;
}

void checkFound(const std::vector<Reference>& refs, const std::string& text, bool script) {
    const std::size_t lines = lineCount(text, script);
    for (std::size_t k = 0; k < refs.size(); ++k) {
        const Reference& r = refs[k];
        FUZZ_CHECK(r.line >= 1 && r.line <= lines);
        FUZZ_CHECK(k == 0 || refs[k - 1].line <= r.line);
        FUZZ_CHECK(!r.value.empty() && r.value.find('\n') == std::string::npos);
        FUZZ_CHECK(r.frames <= 9999);
        if (script) {
            FUZZ_CHECK(r.key.empty() && r.frames == 0);
            FUZZ_CHECK(r.value.find_first_of("?*%") == std::string::npos);
        } else {
            FUZZ_CHECK(!r.key.empty() && r.key != "CopyOf" && r.key.find('=') == std::string::npos);
        }
    }
}

bool script(const char* mark) { return mark[0] == '-'; }

// The same text with every line commented out from its start holds no reference ("-- ", not "--":
// "--[[" would open a comment over lines).
std::string commentedOut(const std::string& text, const char* mark) {
    std::string out = mark;
    for (std::size_t k = 0; k < text.size(); ++k) {
        out += text[k];
        // A definition's line also ends at a lone CR.
        const bool ends = text[k] == '\n' || (text[k] == '\r' && !script(mark) && (k + 1 == text.size() || text[k + 1] != '\n'));
        if (ends) out += mark;
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Fields f(data, size);
    const bool script = (f.byte(0, 0) & 1) != 0;
    const std::string& text = f[1];
    if (script) {
        checkFound(vantrel::cli::scriptReferences(text), text, true);
        FUZZ_CHECK(vantrel::cli::scriptReferences(commentedOut(text, "-- ")).empty());
    } else {
        checkFound(vantrel::cli::definitionReferences(text), text, false);
        FUZZ_CHECK(vantrel::cli::definitionReferences(commentedOut(text, "//")).empty());
    }
    return 0;
}
