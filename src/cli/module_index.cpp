// Reading a module's Index.ini for its include lines, and finding other letter case of its name.
#include "cli/module_index.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>
#include <system_error>

#include "cli/definition_scan.h"
#include "game/module_index.h"
#include "text/byte_search.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vantrel::cli {

namespace fs = std::filesystem;

namespace {

bool sameIgnoringCase(std::string_view a, std::string_view b) {
    // The sizes are compared first because std::equal is given no end for b and would read past a
    // shorter one.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

}  // namespace

std::vector<std::string> includeValues(std::string_view text) { return game::includeValues(text); }

ModuleIndex moduleIncludeLines(const fs::path& folder, const std::string& module, const std::string& search,
                               const std::string& replacement, const std::string& keep, bool foldCase) {
    ModuleIndex r;
    std::error_code ec;
    fs::path indexFile;
    std::vector<std::string> tops;
    for (const fs::directory_entry& e : fs::directory_iterator(folder, ec)) {
        const std::string name = e.path().filename().string();
        if (!e.is_regular_file(ec)) continue;
        // The game reads Index.ini in exactly this spelling; an "INDEX.INI" beside it is a definition like others.
        if (name == "Index.ini")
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
        game::IndexIncludes read = game::readIndexIncludes(s.str());
        if (!read.problem.empty()) {
            r.error = read.problem;
            r.errorPath = indexFile.string();
            return r;
        }
        values = std::move(read.values);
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

// Finds places across piece borders by carrying the last n - 1 bytes. With a search text of 11
// bytes, 10 are carried and joined to at most 10 of the new piece; such a seam holds the places
// that cross the border, and none that lies wholly in one piece, so nothing is reported twice.
void LetterCaseScan::feed(std::string_view piece) {
    const std::size_t n = search_.size();
    if (n == 0 || piece.empty()) return;
    // A place that begins in the bytes carried from the piece before holds no line break (the search text has
    // none), so it lies on the line the piece begins with.
    if (!carry_.empty()) {
        const std::string seam = carry_ + std::string(piece.substr(0, n - 1));
        look(seam, carry_.size(), [&](std::size_t) { return line_; });
    }
    std::size_t counted = 0, line = line_;
    // Counts line feeds only from the last place found to this one, which relies on look reporting
    // places in ascending order.
    look(piece, n - 1, [&](std::size_t at) {
        line += countByte(piece.substr(counted, at - counted), '\n');
        counted = at;
        return line;
    });
    // Only now may line_ move on: both searches above need it as the line on which the piece
    // begins.
    line_ += countByte(piece, '\n');
    carry_ = (carry_ + std::string(piece.substr(piece.size() - std::min(piece.size(), n - 1))));
    // A piece shorter than n - 1 keeps part of the older carry: 10 carried bytes and a piece of 3
    // make 13, of which the first 3 go.
    carry_.erase(0, carry_.size() - std::min(carry_.size(), n - 1));
}

// Each place of `text` that ends at or after byte `from` and holds the search text in other letter case;
// lineAt(start) gives its line. Looked for at each occurrence of the search text's last byte (the "/" of a
// folder, no letter) that follows its byte before in either case: rare in a definition, found sixteen bytes
// at a time.
template <class LineAt>
void LetterCaseScan::look(std::string_view text, std::size_t from, LineAt&& lineAt) {
    const std::size_t n = search_.size();
    auto at = [&](std::size_t p) {  // p: the place's last byte
        const std::string_view here = text.substr(p + 1 - n, n);
        if (here == search_ || !sameIgnoringCase(here, search_)) return;
        found.push_back(label_ + ":" + std::to_string(lineAt(p + 1 - n)) + ": \"" + std::string(here) +
                        "\" differs from the module's folder \"" + search_ + "\" only in letter case; " +
                        (rewritten_ ? "rewritten, as the file system ignores letter case" : "left as it is"));
    };
    // Starting no earlier than n - 1 keeps p + 1 - n from going below zero, and for n of 2 or more
    // makes the byte at p - 1 readable.
    std::size_t p = std::max(from, n - 1);
    if (n >= 2) {
        const char last = search_.back(), before = search_[n - 2];
        const char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(before)));
        const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(before)));
#if defined(__SSE2__)
        const __m128i l = _mm_set1_epi8(last), b1 = _mm_set1_epi8(lower), b2 = _mm_set1_epi8(upper);
        for (; p + 16 <= text.size(); p += 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + p));
            // The same sixteen positions shifted back by one, so each lane pairs a candidate last
            // byte with the byte before it.
            const __m128i prev = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + p - 1));
            const __m128i hit = _mm_and_si128(_mm_cmpeq_epi8(v, l), _mm_or_si128(_mm_cmpeq_epi8(prev, b1), _mm_cmpeq_epi8(prev, b2)));
            // Takes the lowest set bit first, which keeps the places in ascending order, and
            // clears it for the next round.
            for (unsigned bits = static_cast<unsigned>(_mm_movemask_epi8(hit)); bits; bits &= bits - 1)
                at(p + static_cast<std::size_t>(__builtin_ctz(bits)));
        }
#endif
        // Handles the fewer than sixteen bytes left over, or the whole text where SSE2 is not
        // available.
        for (; p < text.size(); ++p)
            if (text[p] == last && (text[p - 1] == lower || text[p - 1] == upper)) at(p);
        return;
    }
    for (; p < text.size(); ++p) at(p);
}

void foldLetterCase(std::string& text, std::string_view search) {
    if (search.empty()) return;
    // Only the last byte is looked for exactly; the rest is compared without regard to case. With
    // "Pistol.rte/" and "pistol.RTE/Gun.ini" the "/" is found at 10, the place starts at 0, and
    // the text becomes "Pistol.rte/Gun.ini". The replacement has the same length, so later
    // positions stay valid.
    for (std::size_t p = text.find(search.back(), search.size() - 1); p != std::string::npos;
         p = text.find(search.back(), p + 1)) {
        const std::size_t at = p + 1 - search.size();
        if (sameIgnoringCase(std::string_view(text).substr(at, search.size()), search))
            text.replace(at, search.size(), search);
    }
}

}  // namespace vantrel::cli
