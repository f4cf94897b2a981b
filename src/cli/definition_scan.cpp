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
    const std::size_t m = search_.size(), k = keep_.size();
    if (m == 0) return;
    const std::string buffer = carry_ + std::string(piece);
    std::size_t p = next_ > carryAt_ ? static_cast<std::size_t>(next_ - carryAt_) : 0, q;
    while ((q = findBytes(buffer, search_, p)) != std::string::npos) {
        const std::uint64_t at = carryAt_ + q;
        bool keepIt = at < keptUntil_;  // inside a kept occurrence: the replacer's veto keeps it too
        if (!keepIt && k != 0 && q >= k && buffer.compare(q - k, k, keep_) == 0) {
            keepIt = true;
            keptUntil_ = at + m;
        }
        ++(keepIt ? kept : toRewrite);
        if (record_) answers_.push_back(keepIt);
        p = keepIt ? q + 1 : q + m;
    }
    // Every start up to the last m - 1 bytes has been looked at.
    const std::size_t seen = buffer.size() + 1 > m ? buffer.size() + 1 - m : 0;
    next_ = carryAt_ + std::max(p, seen);
    const std::size_t hold = std::min(buffer.size(), m - 1 + k);
    carry_ = buffer.substr(buffer.size() - hold);
    carryAt_ += buffer.size() - hold;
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
      replacer_(search_, replacement_, keep.empty() ? std::function<bool()>() : [this] { return scan_.nextKept(); },
                sink_) {}

bool KeptTailReplace::feed(std::string_view piece) {
    if (!sink_.ok) return false;
    scan_.feed(piece);  // first: the answers for every occurrence the replacer can see in it
    replacer_.feed(piece);
    return sink_.ok;
}

bool KeptTailReplace::finish() {
    if (sink_.ok) replacer_.finish();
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
