// What a module contributes to the main module's index, and the references that name the module
// with other letter case.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::cli {

struct ModuleIndex {
    std::vector<std::string> lines;  // "IncludeFile = <rewritten value>", in order, each once
    std::string error, errorPath;    // set when the module's Index.ini cannot be read
};

// The include lines of the module in `folder` once moved (with `foldCase`, a value that names the module
// in other letter case is taken as naming it): the IncludeFile values of its Index.ini in
// their order (lines commented out with // and inside /* */ skipped), each rewritten with the move's
// rule; without an Index.ini its top folder's .ini files by name. The Index.ini itself is never one.
ModuleIndex moduleIncludeLines(const std::filesystem::path& folder, const std::string& module,
                               const std::string& search, const std::string& replacement, const std::string& keep,
                               bool foldCase);

// The IncludeFile values of an index text, as moduleIncludeLines reads them.
std::vector<std::string> includeValues(std::string_view text);

// One report line for each place in a text that comes in pieces where it holds `search`, a folder
// followed by "/", with other letter case:
// `label:line: "found" differs from the module's folder "search" only in letter case; left as it is`
// (with `rewritten`: "; rewritten, as the file system ignores letter case").
class LetterCaseScan {
public:
    LetterCaseScan(std::string search, std::string label, bool rewritten = false)
        : search_(std::move(search)), label_(std::move(label)), rewritten_(rewritten) {}
    void feed(std::string_view piece);
    std::vector<std::string> found;

private:
    template <class LineAt>
    void look(std::string_view text, std::size_t from, LineAt&& lineAt);

    std::string search_, label_;
    std::string carry_;     // the last search_.size() - 1 bytes fed, in which a place may begin
    std::size_t line_ = 1;  // the line the next piece begins in
    bool rewritten_;
};

// Puts `search` (a folder followed by "/") in place of every spelling of it in other letter case.
void foldLetterCase(std::string& text, std::string_view search);

}  // namespace vantrel::cli
