// A unified diff of two texts, line by line, for --dry-run.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace vantrel::cli {

// The unified diff (three lines of context) that turns `before` into `after`, with the labels in
// its "---" and "+++" lines; empty when the two are equal. A line is everything up to and with
// its LF; a last line without LF is marked "\ No newline at end of file". Bytes are kept as
// they are, CRs included, so the diff applies with `patch --binary`.
std::string unifiedDiff(std::string_view before, std::string_view after, const std::string& beforeLabel,
                        const std::string& afterLabel);
// The same handed to `write` in pieces as it is made.
void unifiedDiff(std::string_view before, std::string_view after, const std::string& beforeLabel,
                 const std::string& afterLabel, const std::function<void(std::string_view)>& write);

}  // namespace vantrel::cli
