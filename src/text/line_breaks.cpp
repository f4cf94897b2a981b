// The whole-text conversions between a text and its lines.
#include "text/line_breaks.h"

namespace vantrel {

// Splits a text into lines without their breaks and joins lines again, ending every line, the last
// too, with CR LF.
std::vector<std::string> textToLines(std::string_view text) {
    std::vector<std::string> lines;
    scanBreaks(text, kWholeTextRules,
               [&](std::size_t start, std::size_t length, Break) { lines.emplace_back(text.substr(start, length)); });
    return lines;
}

std::string linesToText(const std::vector<std::string>& lines) {
    std::size_t total = 0;
    // Two more for CR LF: "ab" and "c" reserve 4 + 3 = 7 bytes.
    for (const std::string& line : lines) total += line.size() + 2;
    std::string out;
    out.reserve(total);
    for (const std::string& line : lines) out.append(line).append("\r\n");
    return out;
}

}  // namespace vantrel
