// The replace rules, in one pass over a text in pieces.
#include "workflow/replace.h"

#include <algorithm>
#include <memory>

#include "text/byte_search.h"
#include "text/splice_text.h"

namespace vantrel {

namespace {

constexpr std::size_t npos = std::string_view::npos;

// The text of the blocks: a plain string when it is one block (moved, not copied), else the blocks
// themselves, which copies of the value then share.
TData textOf(std::vector<std::string> blocks) {
    if (blocks.empty()) return TData::str(std::string());
    if (blocks.size() == 1) return TData::str(std::move(blocks.front()));
    return TData::text(std::make_shared<BlockText>(std::move(blocks)));
}

}  // namespace

std::size_t PieceReplacer::settleHeld(std::string_view piece) {
    const std::size_t m = search_.size(), held = held_.size();
    joint_.assign(held_);
    joint_.append(piece.substr(0, std::min(piece.size(), m - 1)));
    for (std::size_t p = 0; p < held; ++p) {
        if (p + m > joint_.size()) {
            // The piece is too short to tell: keep the rest with all of it.
            out_.append(std::string_view(held_).substr(0, p));
            held_.erase(0, p);
            held_.append(piece);
            return npos;
        }
        if (joint_.compare(p, m, search_) != 0 || vetoed()) continue;
        out_.append(std::string_view(held_).substr(0, p));
        out_.appendInsert(replacement_);
        held_.clear();
        return p + m - held;
    }
    out_.append(held_);
    held_.clear();
    return 0;
}

void PieceReplacer::feed(std::string_view piece) {
    if (piece.empty()) return;
    const std::size_t m = search_.size();
    if (m == 0) return out_.append(piece);
    std::size_t from = 0;
    if (!held_.empty() && (from = settleHeld(piece)) == npos) return;
    std::size_t copied = from;  // piece before this is out
    for (;;) {
        const std::size_t at = findBytes(piece, search_, from);
        if (at == npos) break;
        if (vetoed()) {
            from = at + 1;
            continue;
        }
        out_.append(piece.substr(copied, at - copied));
        out_.appendInsert(replacement_);
        copied = from = at + m;
    }
    // An occurrence may still begin where fewer than m bytes are left.
    const std::size_t keep = std::max(from, piece.size() > m - 1 ? piece.size() - (m - 1) : 0);
    out_.append(piece.substr(copied, keep - copied));
    held_.assign(piece.substr(keep));
}

void PieceReplacer::finish() {
    out_.append(held_);
    held_.clear();
}

std::string replaceAll(std::string_view text, std::string_view search, std::string_view replacement,
                       const std::function<bool()>& veto) {
    BlockWriter out(text.size());
    PieceReplacer r(search, replacement, veto, out);
    r.feed(text);
    r.finish();
    return textOf(std::move(out).take()).takeText();
}

TData THIReplace::rewrite(TData& v) {
    const TData t = text.readText(v, std::string());
    const std::string s = search.readString(v, searchProperty_);
    const std::string r = replacement.readString(v, replacementProperty_);
    std::function<bool()> askVeto;
    if (veto.connected()) askVeto = [this] { return veto.readInt() != 0; };
    // A veto is another element's getter and may do anything, so a text held by a live source is
    // joined before the first question, unless whoever wired it says it changes no text.
    const bool join = askVeto && !vetoLeavesTextAlone && t.source && !t.source->stable();
    const TData settled = join ? TData::str(t.toText()) : TData();
    const TData& in = settled.kind == DataKind::Str ? settled : t;
    auto replaceInto = [&](TextSink& out) {
        PieceReplacer replacer(s, r, std::move(askVeto), out);
        in.forEachChunk([&](std::string_view piece) {
            replacer.feed(piece);
            return true;
        });
        replacer.finish();
    };
    TextSource::KeptBytes kept = in.source ? in.source->keptBytes() : TextSource::KeptBytes{};
    if (kept.owner) {
        SpliceWriter out(std::move(kept));
        replaceInto(out);
        return TData::text(std::move(out).take());
    }
    BlockWriter out(in.textSize());
    replaceInto(out);
    return textOf(std::move(out).take());
}

void THIReplace::doReplace(TData& v, std::uint16_t) { onResult.fire(rewrite(v)); }

}  // namespace vantrel
