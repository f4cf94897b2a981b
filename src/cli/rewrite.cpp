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
    std::string before = before_;
    if (!keep_.empty()) {
        // The windows come in order: what the next one is preceded by is the end of this one.
        before_ += w.substr(w.size() - std::min(w.size(), keep_.size()));
        before_.erase(0, before_.size() - std::min(before_.size(), keep_.size()));
    }
    if (inFlight_.empty() && w.size() < threadFrom_) {
        ok_ = out_(replaceKeepingTail(before, w, search_, replacement_, keep_));
        return;
    }
    inFlight_.push_back(std::async(std::launch::async, [this, w, before = std::move(before)] {
        return replaceKeepingTail(before, w, search_, replacement_, keep_);
    }));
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

namespace vantrel::cli {

namespace {

// True when the occurrence at q of `text` comes right after `keep`, `before` preceding the text.
bool afterKeep(std::string_view before, std::string_view text, std::size_t q, std::string_view keep) {
    if (keep.empty()) return false;
    if (q >= keep.size()) return text.compare(q - keep.size(), keep.size(), keep) == 0;
    const std::size_t fromBefore = keep.size() - q;
    return before.size() >= fromBefore && before.substr(before.size() - fromBefore) == keep.substr(0, fromBefore) &&
           text.substr(0, q) == keep.substr(fromBefore);
}

}  // namespace

std::string replaceKeepingTail(std::string_view before, std::string_view text, std::string_view search,
                               std::string_view replacement, std::string_view keep) {
    if (keep.empty() || search.empty()) return replaceAll(text, search, replacement);
    std::string out;
    out.reserve(text.size());
    std::size_t p = 0, q;
    while ((q = text.find(search, p)) != std::string_view::npos) {
        out.append(text.substr(p, q - p));
        out.append(afterKeep(before, text, q, keep) ? search : replacement);
        p = q + search.size();
    }
    out.append(text.substr(p));
    return out;
}

void DefinitionScan::feed(std::string_view piece) {
    bytes += piece.size();
    for (const char c : piece) {
        const auto u = static_cast<unsigned char>(c);
        if (u == 0)
            ++nuls;
        else if ((u < 32 && u != '\t' && u != '\n' && u != '\r') || u == 127)
            ++controls;
    }
    if (search_.empty()) return;
    const std::string buffer = carry_ + std::string(piece);
    std::size_t p = next_ > carryAt_ ? static_cast<std::size_t>(next_ - carryAt_) : 0, q;
    while ((q = buffer.find(search_, p)) != std::string::npos) {
        ++(afterKeep({}, buffer, q, keep_) ? kept : toRewrite);
        p = q + search_.size();
    }
    // Every start up to the last search_.size() - 1 bytes has been looked at.
    const std::size_t seen = buffer.size() + 1 > search_.size() ? buffer.size() + 1 - search_.size() : 0;
    next_ = carryAt_ + std::max(p, seen);
    const std::size_t hold = std::min(buffer.size(), search_.size() - 1 + keep_.size());
    carry_ = buffer.substr(buffer.size() - hold);
    carryAt_ += buffer.size() - hold;
}

}  // namespace vantrel::cli
