// What the command reads in a definition beside the window's road: its control bytes and which
// occurrences of the source folder it keeps because they already end the target folder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>

#include "workflow/replace.h"

namespace vantrel::cli {

// Takes one piece of output; false: stop, the write failed.
using PieceWriter = std::function<bool(std::string_view piece)>;

// What a text that comes in pieces holds, in one pass: how many NUL bytes and other control bytes
// (all below 32 but TAB, LF and CR, and DEL), and the occurrences of the search text as the
// replacer meets them. In a text already (partly) rewritten, an occurrence that lies inside an
// occurrence of the whole target folder (`keep`, the target without its source-folder tail, then
// the search text) is kept, and so is every occurrence that starts inside a kept one; the others
// are rewritten. The counts and answers are whole after finish(). The replacer resumes one character after an
// occurrence its veto keeps, so the answers below, asked in order, make it keep exactly these.
class DefinitionScan {
public:
    DefinitionScan(std::string search, std::string keep, bool recordAnswers = false)
        : search_(std::move(search)), keep_(std::move(keep)), record_(recordAnswers) {}
    void feed(std::string_view piece);
    // The end of the text: the occurrences still waiting for the bytes after them are settled.
    void finish();

    // The replacer's veto: whether the next occurrence it meets is kept (recorded answers, in order).
    // A scan that records them counts no control bytes.
    bool nextKept();

    std::uint64_t bytes = 0, nuls = 0, controls = 0, toRewrite = 0, kept = 0;

private:
    void countControls(std::string_view piece);
    void look(std::string_view piece, bool last);

    std::string search_, keep_;
    bool record_;
    std::deque<bool> answers_;
    std::string carry_;             // the last bytes fed that an occurrence, its prefix or keep may still need
    std::uint64_t carryAt_ = 0;     // where carry_ starts in the text
    std::uint64_t next_ = 0;        // the first position not yet looked at as an occurrence's start
    std::uint64_t keptUntil_ = 0;   // the end of the last occurrence kept for following keep
};

// The window's replacer with the keep rule as its veto, over a text in pieces: every occurrence of
// search is replaced as "GO!" replaces it, but those the scan keeps. Output goes out as it is made.
class KeptTailReplace {
public:
    static constexpr std::size_t kBlock = std::size_t{64} << 10;  // the output goes in blocks of about this size

    KeptTailReplace(std::string search, std::string replacement, std::string keep, PieceWriter out);
    KeptTailReplace(const KeptTailReplace&) = delete;
    KeptTailReplace& operator=(const KeptTailReplace&) = delete;

    // False once a write has failed; later calls then do nothing.
    bool feed(std::string_view piece);
    bool finish();

private:
    // The replacer's slices gathered into blocks: a write per slice would be a system call for
    // every few bytes between two occurrences.
    class Sink : public TextSink {
    public:
        explicit Sink(PieceWriter out) : out_(std::move(out)) {}
        void append(std::string_view s) override;
        bool flush();
        bool ok = true;

    private:
        PieceWriter out_;
        std::string block_;
    };

    std::string search_, replacement_;
    DefinitionScan scan_;
    Sink sink_;
    std::size_t hold_;  // bytes held back from the replacer until the scan has settled what they begin
    std::string held_;
    PieceReplacer replacer_;
};

// The same on a whole small text (an include line's value, a file shown as a diff).
std::string replaceKeepingTail(std::string_view text, std::string_view search, std::string_view replacement,
                               std::string_view keep);

}  // namespace vantrel::cli
