// Streaming the replacer's rule over a text in pieces.
#include "cli/rewrite.h"

#include <algorithm>
#include <thread>

#include "workflow/replace.h"

namespace vantrel::cli {

std::size_t StreamingReplace::safeCut(std::string_view v, std::size_t from) const {
    const std::size_t n = search_.size();
    if (n <= 1) return from <= v.size() ? from : std::string_view::npos;
    // An occurrence starting before v.size() - n + 1 lies wholly in v, so it can be seen now.
    const std::size_t limit = v.size() < n - 1 ? 0 : v.size() - (n - 1);
    std::size_t p = from;
    while (p <= limit) {
        const std::size_t q = v.find(search_, p - std::min(p, n - 1));
        if (q == std::string_view::npos || q >= p) return p;
        p = q + n;  // every position up to the end of that occurrence is spanned by it
    }
    return std::string_view::npos;
}

std::size_t StreamingReplace::flush(std::string_view v, bool last) {
    std::size_t pos = 0;
    while (ok_ && pos < v.size()) {
        std::size_t cut = v.size();
        if (!last || v.size() - pos > window_) {
            const std::size_t c = safeCut(v, pos + std::min(window_, v.size() - pos));
            if (c != std::string_view::npos)
                cut = c;
            else if (!last)
                break;
        }
        if (!last && cut == v.size() && v.size() - pos <= window_) break;  // wait for more text
        replaceWindow(v.substr(pos, cut - pos));
        pos = cut;
    }
    return pos;
}

void StreamingReplace::replaceWindow(std::string_view w) {
    if (inFlight_.empty() && w.size() < threadFrom_) {
        ok_ = out_(replaceAll(w, search_, replacement_));
        return;
    }
    inFlight_.push_back(std::async(std::launch::async, [this, w] { return replaceAll(w, search_, replacement_); }));
    while (inFlight_.size() > depth_) writeFirst();
}

void StreamingReplace::writeFirst() {
    const std::string r = inFlight_.front().get();
    inFlight_.pop_front();
    if (ok_) ok_ = out_(r);
}

void StreamingReplace::drain() {
    while (!inFlight_.empty()) writeFirst();
}

std::size_t StreamingReplace::depth() {
    return std::clamp<std::size_t>(std::thread::hardware_concurrency(), 2, kMaxDepth);
}

bool StreamingReplace::feed(std::string_view piece) {
    while (ok_ && !piece.empty()) {
        if (pending_.empty()) {
            // A large piece (an untouched text is one) is replaced where it lies, without a copy.
            piece.remove_prefix(flush(piece, false));
            drain();  // the windows being replaced lie in the piece, which is the caller's
            if (piece.size() <= 2 * window_) {
                pending_.assign(piece);
                return ok_;
            }
        }
        const std::size_t take = std::min(piece.size(), window_);
        pending_.append(piece.substr(0, take));
        piece.remove_prefix(take);
        if (pending_.size() > 2 * window_) {
            const std::size_t done = flush(pending_, false);
            drain();
            pending_.erase(0, done);
        }
    }
    return ok_;
}

bool StreamingReplace::finish() {
    if (ok_) flush(pending_, true);
    drain();
    pending_.clear();
    return ok_;
}

}  // namespace vantrel::cli
