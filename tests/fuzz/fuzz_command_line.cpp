// Fuzzes the command-line split: words hold no unquoted blank, and they account for the whole line.
#include <cstring>

#include "fuzz_input.h"
#include "shell/command_line.h"

namespace {

bool isBlank(char c) { return c >= 1 && c <= 32; }

void checkWord(const std::string& w) {
    FUZZ_CHECK(!w.empty() && w != "\"\"");
    FUZZ_CHECK(!isBlank(w.front()));
    bool quoted = false;
    for (char c : w) {
        if (c == '"') quoted = !quoted;
        FUZZ_CHECK(c != '\0');
        FUZZ_CHECK(!isBlank(c) || quoted);
    }
}

}  // namespace

// The whole input is the command line, up to its first NUL as the system hands it over.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string line(reinterpret_cast<const char*>(data), size);
    const char* text = line.c_str();
    const std::size_t length = std::strlen(text);
    const std::vector<std::string> words = vantrel::splitCommandLine(text);

    // Walking the line: blanks between words, each word in turn, or an empty pair of quotes
    // standing alone, which is skipped; a word ends at the line's end or at a blank outside quotes.
    std::size_t at = 0, next = 0;
    for (;;) {
        while (at < length && isBlank(text[at])) ++at;
        if (at == length) break;
        std::string_view rest(text + at, length - at);
        if (rest.substr(0, 2) == "\"\"" && (rest.size() == 2 || isBlank(rest[2]))) {
            at += 2;  // a word of its own, so never the start of a longer one
            continue;
        }
        FUZZ_CHECK(next < words.size() && rest.substr(0, words[next].size()) == words[next]);
        const std::string& w = words[next++];
        checkWord(w);
        at += w.size();
        if (at < length) {
            std::size_t quotes = 0;
            for (char c : w) quotes += c == '"';
            FUZZ_CHECK(isBlank(text[at]) && quotes % 2 == 0);
        }
    }
    FUZZ_CHECK(next == words.size());

    std::string expected = words.size() < 2 ? std::string() : words[1];
    if (expected.size() >= 2 && expected.front() == '"' && expected.back() == '"')
        expected = expected.substr(1, expected.size() - 2);
    FUZZ_CHECK(vantrel::firstArgument(text) == expected);
    FUZZ_CHECK(vantrel::splitCommandLine(nullptr).empty());
    return 0;
}
