// Spliced texts: their pieces, and building them in one pass.
#include "text/splice_text.h"

#include <algorithm>
#include <limits>

namespace vantrel {

namespace {
// Assembles a text as runs that point at bytes, each followed by a count of inserts, and reads it
// back in that order. append sends long stretches of the kept bytes to refer and the rest to copy;
// both end in run, which joins neighbours. Inserts come after a run's bytes, so a run that has one
// takes no more bytes. take hands over the text and must be the writer's last call.
constexpr std::size_t kMaxRun = std::numeric_limits<std::uint32_t>::max();
// own_ may move its strings when it grows: heap bytes stay in place, while inline ones would move
// away from the runs that point at them.
constexpr std::size_t kFirstOwnBlock = std::size_t{4} << 10;  // never small enough for a string to keep it inline
}  // namespace

bool SpliceText::forEachChunk(const ChunkVisitor& f) const {
    const std::string_view insert(insert_);
    for (const Run& r : runs_) {
        if (r.size != 0 && !f(std::string_view(r.data, r.size))) return false;
        if (!insert.empty())
            for (std::uint32_t k = 0; k < r.inserts; ++k)
                if (!f(insert)) return false;
    }
    return true;
}

std::size_t SpliceText::ownBytes() const {
    std::size_t n = runs_.capacity() * sizeof(Run) + insert_.capacity();
    for (const std::string& b : own_) n += b.capacity();
    return n;
}

SpliceWriter::SpliceWriter(TextSource::KeptBytes kept, std::size_t minKept)
    : kept_(std::move(kept)), minKept_(std::max<std::size_t>(minKept, 1)), text_(std::make_shared<SpliceText>()) {}

void SpliceWriter::append(std::string_view s) {
    if (s.empty()) return;
    text_->size_ += s.size();
    if (s.size() >= minKept_ && kept_.holds(s))
        refer(s);
    else
        copy(s);
}

void SpliceWriter::appendInsert(std::string_view insert) {
    // A flag is needed because the first insert may itself be empty.
    if (!haveInsert_) {
        text_->insert_.assign(insert);
        haveInsert_ = true;
    }
    if (insert.empty()) return;
    if (lastOwn_ && text_->runs_.back().inserts == 0) {
        // Among bytes of its own the insert is just more bytes: no run of its own for it.
        text_->size_ += insert.size();
        copy(insert);
        return;
    }
    // A text that begins with the insert gets a run without bytes to carry the count.
    if (text_->runs_.empty() || text_->runs_.back().inserts == kMaxRun) {
        text_->runs_.push_back({nullptr, 0, 0});
        lastOwn_ = false;
    }
    ++text_->runs_.back().inserts;
    text_->size_ += insert.size();
}

void SpliceWriter::refer(std::string_view s) {
    usedKept_ = true;
    while (!s.empty()) {
        const std::size_t n = std::min(s.size(), kMaxRun);
        run(s.data(), n, false);
        s.remove_prefix(n);
    }
}

void SpliceWriter::copy(std::string_view s) {
    std::vector<std::string>& own = text_->own_;
    while (!s.empty()) {
        if (own.empty() || own.back().size() == own.back().capacity()) {
            const std::size_t grown = own.empty() ? kFirstOwnBlock : std::min(kOwnBlock, 2 * own.back().capacity());
            own.emplace_back();
            own.back().reserve(std::max(grown, kFirstOwnBlock));
        }
        std::string& b = own.back();
        // Filling only the room left means the block never reallocates, so the pointers in runs
        // stay valid.
        const std::size_t n = std::min(s.size(), b.capacity() - b.size());
        const char* at = b.data() + b.size();
        b.append(s.data(), n);
        run(at, n, true);
        s.remove_prefix(n);
    }
}

void SpliceWriter::run(const char* data, std::size_t n, bool own) {
    auto& runs = text_->runs_;
    // Kept bytes 0 to 99 and then 100 to 199 make one run of 200; own and kept bytes are not
    // joined even when they touch.
    if (!runs.empty() && lastOwn_ == own && runs.back().inserts == 0 && runs.back().data + runs.back().size == data &&
        runs.back().size + n <= kMaxRun) {
        runs.back().size += static_cast<std::uint32_t>(n);
        return;
    }
    runs.push_back({data, static_cast<std::uint32_t>(n), 0});
    lastOwn_ = own;
}

std::shared_ptr<const SpliceText> SpliceWriter::take() && {
    // The owner is held only when a run points into its bytes; otherwise the text does not keep it
    // alive.
    if (usedKept_) text_->owner_ = std::move(kept_.owner);
    kept_ = {};
    return std::move(text_);
}

}  // namespace vantrel
