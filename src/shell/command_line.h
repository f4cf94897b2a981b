// The one look the program takes at its command line: the first argument.
#pragma once

#include <string>
#include <vector>

namespace vantrel {

// Splits a command line into words at runs of characters with codes 1 to 32. A double quote
// opens a stretch, closed by the next one, in which such characters do not split; the quotes
// stay in the word. A word that is just an empty pair of quotes is skipped.
std::vector<std::string> splitCommandLine(const char* commandLine);

// The second word, with one pair of enclosing double quotes removed; empty when there is none.
std::string firstArgument(const char* commandLine);

}  // namespace vantrel
