// The command-line split.
#include "shell/command_line.h"

namespace vantrel {

namespace {
// Cuts a command line into words in one pass, quotes kept, then picks the second word and strips
// its enclosing pair.
bool isBlank(unsigned char c) { return c >= 1 && c <= 32; }
}  // namespace

std::vector<std::string> splitCommandLine(const char* commandLine) {
    std::vector<std::string> words;
    if (!commandLine) return words;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(commandLine);
    for (;;) {
        while (isBlank(*p)) ++p;
        if (*p == 0) break;
        const unsigned char* start = p;
        bool quoted = false;
        // A quote left open runs to the terminator, blanks included.
        for (; *p != 0; ++p) {
            if (*p == '"')
                quoted = !quoted;
            else if (!quoted && isBlank(*p))
                break;
        }
        std::string word(reinterpret_cast<const char*>(start), static_cast<std::size_t>(p - start));
        // Skipped words do not count: in app "" x the first argument is x.
        if (word != "\"\"") words.push_back(std::move(word));
    }
    return words;
}

std::string firstArgument(const char* commandLine) {
    std::vector<std::string> words = splitCommandLine(commandLine);
    if (words.size() < 2) return std::string();
    std::string arg = words[1];
    // The size check keeps a lone quote from passing as both ends of a pair.
    if (arg.size() >= 2 && arg.front() == '"' && arg.back() == '"') arg = arg.substr(1, arg.size() - 2);
    return arg;
}

}  // namespace vantrel
