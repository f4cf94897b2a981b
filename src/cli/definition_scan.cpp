// The keep rule of a partly rewritten definition, and its control bytes, in one pass.
#include "cli/definition_scan.h"

#include <algorithm>

#include "text/byte_search.h"

namespace vantrel::cli {


void DefinitionScan::countControls(std::string_view piece) {
    std::size_t n = 0, c = 0;
    countControlBytes(piece, n, c);  // whose control bytes hold the NULs
    nuls += n;
    controls += c - n;
}

void DefinitionScan::feed(std::string_view piece) {
    bytes += piece.size();
    if (!record_) countControls(piece);  // a scan for the replacer's answers needs only the occurrences
    look(piece, false);
}

void DefinitionScan::finish() { look({}, true); }

// An occurrence is kept when it lies inside an occurrence of the whole target (keep followed by
// search): a text rewritten once is left as it is, also where the source folder is a tail of the
// target's own prefix ("Devices/" inside "Base.rte/Devices/Devices/"). The target that covers an
// occurrence may reach past it, so an occurrence is settled only once the target's length of bytes
// after its start is there, or at the end.
void DefinitionScan::look(std::string_view piece, bool last) {
    const std::size_t m = search_.size(), k = keep_.size();
    if (m == 0) return;
    const std::string target = keep_ + search_;
    const std::size_t t = target.size();
    const std::string buffer = carry_ + std::string(piece);
    std::size_t p = next_ > carryAt_ ? static_cast<std::size_t>(next_ - carryAt_) : 0, q;
    bool waiting = false;
    while ((q = findBytes(buffer, search_, p)) != std::string::npos) {
        if (k != 0 && !last && q + t > buffer.size()) {
            waiting = true;
            break;
        }
        const std::uint64_t at = carryAt_ + q;
        bool keepIt = at < keptUntil_;  // inside a kept occurrence: the replacer's veto keeps it too
        if (!keepIt && k != 0) {
            // A covering target starts between q + m - t and q.
            const std::size_t from = q + m >= t ? q + m - t : 0;
            const std::size_t to = std::min(buffer.size(), q + t);
            const std::size_t found = findBytes(std::string_view(buffer).substr(from, to - from), target, 0);
            if (found != std::string::npos && from + found <= q) {
                keepIt = true;
                keptUntil_ = std::max(keptUntil_, carryAt_ + from + found + t);
            }
        }
        ++(keepIt ? kept : toRewrite);
        if (record_) answers_.push_back(keepIt);
        p = keepIt ? q + 1 : q + m;
    }
    // Every start before `resume` has been settled; a covering target may begin k bytes before it.
    const std::size_t seen = buffer.size() + 1 > m ? buffer.size() + 1 - m : 0;
    const std::size_t resume = waiting ? q : std::max(p, seen);
    next_ = carryAt_ + resume;
    const std::size_t from = std::min(buffer.size(), resume >= k ? resume - k : 0);
    carry_ = buffer.substr(from);
    carryAt_ += from;
}

bool DefinitionScan::nextKept() {
    if (answers_.empty()) return false;
    const bool kept = answers_.front();
    answers_.pop_front();
    return kept;
}

void KeptTailReplace::Sink::append(std::string_view s) {
    if (!ok || s.empty()) return;
    if (block_.size() + s.size() <= kBlock) {
        block_.append(s);
        return;
    }
    if (!flush()) return;
    if (s.size() >= kBlock)
        ok = out_(s);  // a long unchanged run goes out where it lies
    else
        block_.assign(s);
}

bool KeptTailReplace::Sink::flush() {
    if (ok && !block_.empty()) ok = out_(block_);
    block_.clear();
    return ok;
}

KeptTailReplace::KeptTailReplace(std::string search, std::string replacement, std::string keep, PieceWriter out)
    : search_(std::move(search)),
      replacement_(std::move(replacement)),
      scan_(search_, keep, !keep.empty()),
      sink_(std::move(out)),
      hold_(keep.empty() ? 0 : keep.size() + search_.size()),
      replacer_(search_, replacement_, keep.empty() ? std::function<bool()>() : [this] { return scan_.nextKept(); },
                sink_) {}

bool KeptTailReplace::feed(std::string_view piece) {
    if (!sink_.ok) return false;
    scan_.feed(piece);  // first: the answers for every occurrence the replacer can see in what it is given
    if (hold_ == 0) {
        replacer_.feed(piece);
        return sink_.ok;
    }
    // The scan settles an occurrence only once a target's length of bytes after it is there: the
    // replacer is given all but the last hold_ bytes.
    if (held_.size() + piece.size() <= hold_) {
        held_.append(piece);
    } else if (piece.size() >= hold_) {
        replacer_.feed(held_);
        replacer_.feed(piece.substr(0, piece.size() - hold_));
        held_.assign(piece.substr(piece.size() - hold_));
    } else {
        held_.append(piece);
        replacer_.feed(std::string_view(held_).substr(0, held_.size() - hold_));
        held_.erase(0, held_.size() - hold_);
    }
    return sink_.ok;
}

bool KeptTailReplace::finish() {
    scan_.finish();
    if (sink_.ok) {
        replacer_.feed(held_);
        replacer_.finish();
    }
    return sink_.flush();
}

std::string replaceKeepingTail(std::string_view text, std::string_view search, std::string_view replacement,
                               std::string_view keep) {
    std::string out;
    out.reserve(text.size());
    KeptTailReplace r(std::string(search), std::string(replacement), std::string(keep), [&out](std::string_view p) {
        out.append(p);
        return true;
    });
    r.feed(text);
    r.finish();
    return out;
}

}  // namespace vantrel::cli
