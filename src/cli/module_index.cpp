// Reading a module's Index.ini for its include lines, and finding other letter case of its name.
#include "cli/module_index.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>
#include <system_error>

#include "cli/definition_scan.h"

namespace vantrel::cli {

namespace fs = std::filesystem;

namespace {

bool sameIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

}  // namespace

std::vector<std::string> includeValues(std::string_view text) {
    std::vector<std::string> values;
    bool inBlock = false;  // inside a /* */ comment
    std::size_t p = 0;
    while (p < text.size()) {
        std::size_t end = text.find_first_of("\r\n", p);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(p, end - p);
        p = end + 1;
        if (inBlock) {
            const std::size_t close = line.find("*/");
            if (close == std::string_view::npos) continue;
            line.remove_prefix(close + 2);
            inBlock = false;
        }
        const std::size_t open = line.find("/*");
        if (open != std::string_view::npos && line.find("*/", open + 2) == std::string_view::npos) {
            inBlock = true;
            line = line.substr(0, open);
        }
        line = trimmed(line.substr(0, line.find("//")));
        const std::string_view key = "IncludeFile";
        if (line.substr(0, key.size()) != key) continue;
        std::string_view rest = trimmed(line.substr(key.size()));
        if (rest.empty() || rest.front() != '=') continue;
        rest = trimmed(rest.substr(1));
        if (!rest.empty()) values.emplace_back(rest);
    }
    return values;
}

ModuleIndex moduleIncludeLines(const fs::path& folder, const std::string& module, const std::string& search,
                               const std::string& replacement, const std::string& keep, bool foldCase) {
    ModuleIndex r;
    std::error_code ec;
    fs::path indexFile;
    std::vector<std::string> tops;
    for (const fs::directory_entry& e : fs::directory_iterator(folder, ec)) {
        const std::string name = e.path().filename().string();
        if (!e.is_regular_file(ec)) continue;
        if (sameIgnoringCase(name, "Index.ini"))
            indexFile = e.path();
        else if (e.path().extension().string().size() == 4 && sameIgnoringCase(e.path().extension().string(), ".ini"))
            tops.push_back(module + "/" + name);
    }
    std::vector<std::string> values;
    if (!indexFile.empty()) {
        std::ifstream in(indexFile, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        if (!in && !in.eof()) {
            r.error = "cannot read it";
            r.errorPath = indexFile.string();
            return r;
        }
        values = includeValues(s.str());
    } else {
        std::sort(tops.begin(), tops.end());
        values = tops;
    }
    const std::string own = replacement + indexFile.filename().string();
    for (std::string& v : values) {
        if (foldCase) foldLetterCase(v, search);
        const std::string line = "IncludeFile = " + replaceKeepingTail(v, search, replacement, keep);
        if (!indexFile.empty() && sameIgnoringCase(line.substr(14), own)) continue;  // never the module's own index
        if (std::find(r.lines.begin(), r.lines.end(), line) == r.lines.end()) r.lines.push_back(line);
    }
    return r;
}

void LetterCaseScan::feed(std::string_view piece) {
    const std::size_t n = search_.size();
    if (n == 0 || piece.empty()) return;
    const std::string text = carry_ + std::string(piece);
    // Looked for at each occurrence of the search text's last byte, the "/" of a folder (no letter,
    // so the same in every case), which is rarer in a definition than its letters. A place ending in
    // the carried bytes was seen with the piece before.
    const char last = search_.back();
    std::size_t line = line_, counted = carry_.size();
    for (std::size_t p = text.find(last, std::max(carry_.size(), n - 1)); p != std::string::npos;
         p = text.find(last, p + 1)) {
        const std::string_view here = std::string_view(text).substr(p + 1 - n, n);
        if (here == search_ || !sameIgnoringCase(here, search_)) continue;
        if (p > counted) line += static_cast<std::size_t>(std::count(text.begin() + counted, text.begin() + p, '\n'));
        counted = std::max(counted, p);
        found.push_back(label_ + ":" + std::to_string(line) + ": \"" + std::string(here) +
                        "\" differs from the module's folder \"" + search_ + "\" only in letter case; " +
                        (rewritten_ ? "rewritten, as the file system ignores letter case" : "left as it is"));
    }
    line_ += static_cast<std::size_t>(std::count(piece.begin(), piece.end(), '\n'));
    carry_ = text.substr(text.size() - std::min(text.size(), n - 1));
}

void foldLetterCase(std::string& text, std::string_view search) {
    if (search.empty()) return;
    for (std::size_t p = text.find(search.back(), search.size() - 1); p != std::string::npos;
         p = text.find(search.back(), p + 1)) {
        const std::size_t at = p + 1 - search.size();
        if (sameIgnoringCase(std::string_view(text).substr(at, search.size()), search))
            text.replace(at, search.size(), search);
    }
}

}  // namespace vantrel::cli
