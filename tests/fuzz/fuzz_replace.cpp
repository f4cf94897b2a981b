// Fuzzes the replacer against a position-by-position reference, with and without a veto, on the
// whole text and on the text cut into pieces; and the search of our own against the standard one.
#include "fuzz_input.h"
#include "text/byte_search.h"
#include "text/text_source.h"
#include "text/splice_text.h"
#include "workflow/replace.h"

using vantrel::fuzz::Fields;

namespace {

// The answers a veto gives, in turn; the same run of answers for both sides.
class Vetoes {
public:
    explicit Vetoes(const std::string& bits) : bits_(bits) {}
    bool next() {
        const bool keep = !bits_.empty() && (static_cast<unsigned char>(bits_[asked_ % bits_.size()]) & 1);
        ++asked_;
        return keep;
    }
    std::size_t asked() const { return asked_; }

private:
    const std::string& bits_;
    std::size_t asked_ = 0;
};

// Walks the text one position at a time: an occurrence is replaced unless vetoed, and a vetoed
// one gives up only its first character.
std::string reference(std::string_view text, std::string_view search, std::string_view replacement, Vetoes* veto) {
    if (text.empty() || search.empty()) return std::string(text);
    std::string out;
    std::size_t i = 0;
    while (i < text.size()) {
        if (text.compare(i, search.size(), search) == 0 && !(veto && veto->next())) {
            out += replacement;
            i += search.size();
        } else {
            out += text[i++];
        }
    }
    return out;
}

std::size_t occurrences(std::string_view text, std::string_view search) {
    std::size_t n = 0;
    for (std::size_t at = text.find(search); !search.empty() && at != std::string_view::npos;
         at = text.find(search, at + search.size()))
        ++n;
    return n;
}

// The text cut into pieces whose lengths are the bytes of cuts, in turn (0 gives an empty piece).
// With kept > 0 the text is read from a buffer of which the first `kept` bytes may be kept, and the
// result is spliced (runs of minKept bytes and more referred to, not copied).
std::string replaceInPieces(std::string_view whole, const std::string& cuts, std::string_view search,
                            std::string_view replacement, const std::function<bool()>& veto,
                            std::size_t kept = 0, std::size_t minKept = 1) {
    auto buffer = std::make_shared<const std::string>(whole);
    std::string_view text = *buffer;
    vantrel::BlockWriter blocks(text.size());
    vantrel::SpliceWriter spliced({buffer, text.substr(0, kept)}, minKept);
    vantrel::TextSink& out = kept ? static_cast<vantrel::TextSink&>(spliced) : blocks;
    vantrel::PieceReplacer r(search, replacement, veto, out);
    for (std::size_t k = 0; !text.empty(); ++k) {
        const std::size_t n = std::min<std::size_t>(text.size(), static_cast<unsigned char>(cuts[k % cuts.size()]));
        r.feed(text.substr(0, n));
        text.remove_prefix(n);
        if (k > 4 * text.size() + 64) break;  // only empty pieces: give the rest at once
    }
    r.feed(text);
    r.finish();
    if (!kept) return vantrel::BlockText(std::move(blocks).take()).joined();
    const std::size_t size = spliced.size();
    std::shared_ptr<const vantrel::SpliceText> result = std::move(spliced).take();
    buffer.reset();  // the result alone keeps what it refers to
    FUZZ_CHECK(result->size() == size);
    return result->joined();
}

}  // namespace

// Field 0: the veto's answers (bit 0 of each byte, in turn; empty: no veto). Fields 1 to 3: the
// text, the search text and the replacement. Field 4: the lengths of the pieces the text is cut into.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Fields in(data, size);
    const std::string &text = in[1], &search = in[2], &replacement = in[3];

    const std::string plain = vantrel::replaceAll(text, search, replacement);
    FUZZ_CHECK(plain == reference(text, search, replacement, nullptr));
    if (!text.empty() && !search.empty()) {
        // Without a veto, the occurrences counted without overlap are the ones replaced.
        const std::size_t n = occurrences(text, search);
        FUZZ_CHECK(plain.size() == text.size() - n * search.size() + n * replacement.size());
    }
    if (search == replacement) FUZZ_CHECK(plain == text);

    if (!in[0].empty()) {
        Vetoes mine(in[0]), theirs(in[0]);
        const std::string vetoed = vantrel::replaceAll(text, search, replacement, [&] { return mine.next(); });
        FUZZ_CHECK(vetoed == reference(text, search, replacement, &theirs));
        FUZZ_CHECK(mine.asked() == theirs.asked());  // asked once per occurrence met, never more
    }

    if (!in[4].empty()) {
        FUZZ_CHECK(replaceInPieces(text, in[4], search, replacement, {}) == plain);
        const std::size_t kept = text.size() - text.size() / 4;  // the last quarter is not kept
        const std::size_t minKept = 1 + static_cast<unsigned char>(in[4][0]) % 8;
        FUZZ_CHECK(replaceInPieces(text, in[4], search, replacement, {}, kept + 1, minKept) == plain);
        if (!in[0].empty()) {
            Vetoes mine(in[0]), theirs(in[0]);
            FUZZ_CHECK(replaceInPieces(text, in[4], search, replacement, [&] { return mine.next(); }) ==
                       reference(text, search, replacement, &theirs));
            FUZZ_CHECK(mine.asked() == theirs.asked());
        }
    }

    for (std::size_t from : {std::size_t{0}, text.size() / 3, text.size()})
        FUZZ_CHECK(vantrel::findBytes(text, search, from) == std::string_view(text).find(search, from));
    return 0;
}
