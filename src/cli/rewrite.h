// The rewrite of "GO!" for one definition, streamed: the text arrives in pieces and leaves in
// pieces, so a huge definition never needs a second whole copy besides the one it is loaded in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <future>
#include <string>
#include <string_view>

namespace vantrel::cli {

// Takes one piece of output; false: stop, the write failed.
using PieceWriter = std::function<bool(std::string_view piece)>;

// The replacer's rule (replaceAll) applied to a text that comes as consecutive pieces. The text is
// cut into windows of about `window` bytes, each cut where no occurrence of the search text
// spans it, and each window is replaced on its own: the left-to-right scan finds the same
// occurrences in the parts as in the whole, so the output is exactly replaceAll of the whole.
// Windows are replaced on a few threads at once and written in order; every window of a piece is
// done and written before feed() returns, so a piece need live only for its call.
class StreamingReplace {
public:
    static constexpr std::size_t kWindow = std::size_t{4} << 20;
    static constexpr std::size_t kMaxDepth = 4;                        // windows being replaced at once
    static constexpr std::size_t kThreadFrom = std::size_t{64} << 10;  // a smaller window is replaced in line

    StreamingReplace(std::string search, std::string replacement, PieceWriter out, std::size_t window = kWindow,
                     std::size_t threadFrom = kThreadFrom)
        : search_(std::move(search)),
          replacement_(std::move(replacement)),
          out_(std::move(out)),
          window_(window),
          threadFrom_(threadFrom),
          depth_(depth()) {}
    ~StreamingReplace() { drain(); }
    StreamingReplace(const StreamingReplace&) = delete;
    StreamingReplace& operator=(const StreamingReplace&) = delete;

    // An occurrence right after `prefix` in the text is kept as it is: in a text already (partly)
    // rewritten, the source folder that is the tail of the target folder stays. Before the first feed.
    void keepAfter(std::string prefix) { keep_ = std::move(prefix); }

    // False once a write has failed; later calls then do nothing.
    bool feed(std::string_view piece);
    bool finish();

private:
    // Replaces and writes windows of v from its start; with `last` all of v, otherwise only up to
    // a safe cut. Returns how many bytes of v it consumed.
    std::size_t flush(std::string_view v, bool last);
    // The first position at or after `from`, and at most where an occurrence could still run on
    // into the next piece, that no occurrence spans; npos when there is none yet.
    std::size_t safeCut(std::string_view v, std::size_t from) const;
    // Replaces one window (on a thread of its own when it is large) and writes the results that
    // are due, in order; drain() waits for and writes them all.
    void replaceWindow(std::string_view w);
    void writeFirst();
    void drain();
    static std::size_t depth();

    std::string search_, replacement_;
    PieceWriter out_;
    std::size_t window_, threadFrom_, depth_;
    std::deque<std::future<std::string>> inFlight_;
    std::string pending_;  // text fed but not yet cut off, less than a few windows
    std::string keep_;     // see keepAfter
    std::string before_;   // the last keep_.size() bytes of the text before the next window
    bool ok_ = true;
};

// replaceAll of `text`, except that an occurrence right after `keep` stays as it is; `before` holds
// the bytes of the whole text right before `text` (up to keep.size() of them). With an empty keep,
// exactly replaceAll.
std::string replaceKeepingTail(std::string_view before, std::string_view text, std::string_view search,
                               std::string_view replacement, std::string_view keep);

// What a text that comes in pieces holds, in one pass: how many NUL bytes and other control bytes
// (all below 32 but TAB, LF and CR, and DEL), and how many occurrences of the search text the
// rewrite with keepAfter(keep) would replace and keep.
class DefinitionScan {
public:
    DefinitionScan(std::string search, std::string keep) : search_(std::move(search)), keep_(std::move(keep)) {}
    void feed(std::string_view piece);

    std::uint64_t bytes = 0, nuls = 0, controls = 0, toRewrite = 0, kept = 0;

private:
    std::string search_, keep_;
    std::string carry_;          // the last bytes fed that an occurrence or its prefix may still need
    std::uint64_t carryAt_ = 0;  // where carry_ starts in the text
    std::uint64_t next_ = 0;     // the first position not yet looked at as an occurrence's start
};

}  // namespace vantrel::cli
