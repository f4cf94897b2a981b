// Text as a manual page (roff) shows it, for the pages both programs make from their help.
#pragma once

#include <string>

namespace vantrel {

// A backslash as \e, a minus as \-, a line that begins with "." or "'" kept as text.
std::string roffText(const std::string& text);

}  // namespace vantrel
