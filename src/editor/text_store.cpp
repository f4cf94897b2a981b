// The text store's index, its edits and the two conversions between a whole text and lines.
#include "editor/text_store.h"

#include <algorithm>

namespace vantrel::editor {

void TextStore::clear() {
    std::vector<Buffer>(1).swap(buffers_);  // buffer 0 is the loaded one, empty here
    std::vector<std::uint64_t>().swap(recs_);
    apart_.clear();
    freeApart_.clear();
    count_ = gapStart_ = gapLength_ = lfCount_ = 0;
    nextBase_ = 0;
    pristine_ = true;
    widest_ = 0;
}

void TextStore::load(std::string bytes) {
    clear();
    auto kept = std::make_shared<const std::string>(std::move(bytes));
    buffers_[0].loadedView = *kept;
    buffers_[0].loaded = std::move(kept);
    indexLoaded();
}

void TextStore::load(platform::ByteBuffer bytes) {
    clear();
    auto kept = std::make_shared<const platform::ByteBuffer>(std::move(bytes));
    buffers_[0].loadedView = kept->view();
    buffers_[0].loaded = std::move(kept);
    indexLoaded();
}

void TextStore::indexLoaded() {
    const char* p = buffers_[0].all().data();
    const std::size_t n = buffers_[0].all().size();
    // One pass over the bytes. The index is reserved from the line length of the text's first
    // megabyte, with some room to spare, so that it is allocated once for a text that goes on
    // as it began (a doubling vector would hold up to twice the records at its peak). What the
    // lines do not take stays reserved, untouched, for lines added later (see growGap).
    const std::size_t sample = std::min<std::size_t>(n, 1u << 20);
    std::size_t sampleLines = 0;
    scanBreaks(std::string_view(p, sample), kInsertedTextRules, [&](std::size_t, std::size_t, Break) { ++sampleLines; });
    const double perByte = sample ? static_cast<double>(sampleLines) / static_cast<double>(sample) : 0;
    recs_.reserve(static_cast<std::size_t>(perByte * static_cast<double>(n) * 1.15) + 64);
    std::size_t longest = 0, longestStart = 0;
    pristine_ = cutIntoLines(p, n, [&](std::size_t s, std::size_t len, bool lf) {
        recs_.push_back(sliceRecord(s, len) | (lf ? kLf : 0));
        lfCount_ += lf;
        if (len > longest) longest = len, longestStart = s;
    });
    count_ = recs_.size();
    recs_.resize(count_ + count_ / 64 + 16);
    gapStart_ = count_;
    gapLength_ = recs_.size() - count_;
    widest_ = cellWidth(std::string_view(p + longestStart, longest));
}

std::size_t TextStore::bufferAfterFirst(std::uint64_t start) const {
    auto it = std::upper_bound(buffers_.begin(), buffers_.end(), start,
                               [](std::uint64_t s, const Buffer& b) { return s < b.base; });
    return static_cast<std::size_t>(it - buffers_.begin()) - 1;
}

std::string_view TextStore::text(std::uint64_t r) const {
    if ((r & kApart) && apart_[r & kApartIndex].owned) return apart_[r & kApartIndex].text;
    Slice s{};
    slice(r, s);
    return std::string_view(s.data, s.size);
}

bool TextStore::isLoaded(std::size_t i) const {
    const std::uint64_t r = rec(i);
    if (!(r & kApart)) return bufferOf(r & kMaxStart) == 0;
    const Apart& e = apart_[r & kApartIndex];
    return !e.owned && bufferOf(e.start) == 0;
}

std::uint64_t TextStore::sliceRecord(std::uint64_t start, std::uint64_t length) {
    if (start <= kMaxStart && length <= kMaxLength) return start | (length << kStartBits);
    std::uint32_t a = newApart();
    apart_[a].start = start;
    apart_[a].length = length;
    return kApart | a;
}

std::uint64_t TextStore::ownedRecord(std::string text, bool lf, bool noTabs) {
    widest_ = std::max(widest_, noTabs ? text.size() : cellWidth(text));
    if (!noTabs) noTabs = !containsByte(text.data(), text.size(), '\t');
    std::uint32_t a = newApart();
    apart_[a].text = std::move(text);
    apart_[a].owned = true;
    apart_[a].noTabs = noTabs;
    return kApart | (lf ? kLf : 0) | a;
}

std::uint32_t TextStore::newApart() {
    std::uint32_t a;
    if (!freeApart_.empty()) {
        a = freeApart_.back();
        freeApart_.pop_back();
    } else {
        a = static_cast<std::uint32_t>(apart_.size());
        apart_.emplace_back();
    }
    Apart& e = apart_[a];
    e.text.clear();
    e.owned = false;
    e.noTabs = false;
    e.start = e.length = 0;
    e.serial = ++serial_;
    return a;
}

// Frees what record r alone holds: its text apart, or its share of a pasted buffer.
void TextStore::release(std::uint64_t r) {
    std::uint64_t start = r & kMaxStart;
    if (r & kApart) {
        auto a = static_cast<std::uint32_t>(r & kApartIndex);
        const bool owned = apart_[a].owned;
        start = apart_[a].start;
        std::string().swap(apart_[a].text);
        freeApart_.push_back(a);
        if (owned) return;
    }
    const std::size_t k = bufferOf(start);
    if (k != 0 && --buffers_[k].refs == 0) std::string().swap(buffers_[k].bytes);
}

std::uint64_t TextStore::lineKey(std::size_t i) const {
    std::uint64_t r = rec(i);
    if (!(r & kApart)) return r & ~kLf;
    return kApart | (static_cast<std::uint64_t>(apart_[r & kApartIndex].serial) << 32) | (r & kApartIndex);
}

void TextStore::setLine(std::size_t i, std::string text) {
    pristine_ = false;
    widest_ = std::max(widest_, cellWidth(text));
    std::uint64_t& r = rec(i);
    const std::uint64_t old = r;
    const bool ownedApart = (old & kApart) && apart_[old & kApartIndex].owned;
    if (ownedApart) {
        const auto a = static_cast<std::uint32_t>(old & kApartIndex);
        apart_[a].serial = ++serial_;
        apart_[a].noTabs = !containsByte(text.data(), text.size(), '\t');
        apart_[a].text = std::move(text);
        return;
    }
    r = ownedRecord(std::move(text), (old & kLf) != 0);
    release(old);
}

void TextStore::insertInto(std::size_t i, std::size_t at, std::string_view bytes) {
    Apart& e = apart_[rec(i) & kApartIndex];
    e.text.insert(at, bytes);
    e.noTabs = e.noTabs && !containsByte(bytes.data(), bytes.size(), '\t');
    e.serial = ++serial_;
    widest_ = std::max(widest_, e.text.size());
    pristine_ = false;
}

void TextStore::setLfAfter(std::size_t i, bool lf) {
    std::uint64_t& r = rec(i);
    if (((r & kLf) != 0) == lf) return;
    pristine_ = false;
    lfCount_ = lf ? lfCount_ + 1 : lfCount_ - 1;
    r ^= kLf;
}

void TextStore::moveGap(std::size_t pos) {
    std::uint64_t* d = recs_.data();
    if (pos < gapStart_)
        std::memmove(d + pos + gapLength_, d + pos, (gapStart_ - pos) * sizeof *d);
    else if (pos > gapStart_)
        std::memmove(d + gapStart_, d + gapStart_ + gapLength_, (pos - gapStart_) * sizeof *d);
    gapStart_ = pos;
}

void TextStore::growGap(std::size_t need) {
    if (gapLength_ >= need) return;
    const std::size_t after = count_ - gapStart_;
    const std::size_t spare = recs_.capacity() - recs_.size();
    if (spare >= need - gapLength_) {
        // Within the room reserved at the load: the records after the gap move up in place, and
        // the index is never held twice.
        const std::size_t extra = std::min(spare, std::max(need - gapLength_, count_ / 16 + 64));
        recs_.resize(recs_.size() + extra);
        std::uint64_t* d = recs_.data();
        std::memmove(d + gapStart_ + gapLength_ + extra, d + gapStart_ + gapLength_, after * sizeof *d);
        gapLength_ += extra;
        return;
    }
    std::size_t extra = std::max(need, count_ / 16 + 64);
    std::vector<std::uint64_t> bigger(recs_.size() + extra);
    std::copy(recs_.begin(), recs_.begin() + static_cast<std::ptrdiff_t>(gapStart_), bigger.begin());
    std::copy(recs_.end() - static_cast<std::ptrdiff_t>(after), recs_.end(),
              bigger.end() - static_cast<std::ptrdiff_t>(after));
    recs_.swap(bigger);
    gapLength_ += extra;
}

TextStore::LineBlock TextStore::makeLines(std::vector<std::string> lines, const std::vector<bool>& lf, bool noTabs) {
    LineBlock b;
    b.recs_.reserve(lines.size());
    for (std::size_t k = 0; k < lines.size(); ++k) {
        const bool l = k < lf.size() && lf[k];
        b.recs_.push_back(ownedRecord(std::move(lines[k]), l, noTabs));
        b.lf_ += l;
    }
    return b;
}

TextStore::LineBlock TextStore::makeLinesFrom(std::string_view text, std::string_view prefix,
                                              std::string_view suffix, bool lf, bool lastLf) {
    // Offsets are never used twice, not even those of a pasted text freed since: a slice's record is its key.
    const std::uint64_t base = std::max(nextBase_, buffers_.back().base + buffers_.back().all().size() + 1);
    // The lines between the first and the last are slices of one buffer: a copy of the text, or the
    // lines TAB-expanded when the text has TABs (inserted lines are stored without them).
    const bool tabs = containsByte(text.data(), text.size(), '\t');
    std::string bytes;
    const char* const end = text.data() + text.size();
    auto breakAfter = [&](const char* q) { return q + 1 + (*q == '\r' && q + 1 != end && q[1] == '\n'); };
    auto owned = [](std::string t) { return containsByte(t.data(), t.size(), '\t') ? expandTabs(t) : t; };
    LineBlock b;
    std::size_t refs = 0;
    const char* p = text.data();
    const char* q = findBreakByte(p, end);
    if (q == end) {
        b.recs_.push_back(ownedRecord(owned(std::string(prefix).append(text).append(suffix)), lastLf));
        b.lf_ = lastLf;
        return b;
    }
    b.recs_.push_back(ownedRecord(owned(std::string(prefix) + std::string(p, q)), lf));
    const char* const firstBreak = q;
    if (tabs) {
        // Sized exactly first, so that the buffer is allocated once (TABs may add more than a guess).
        std::size_t total = 0;
        for (p = breakAfter(q); (q = findBreakByte(p, end)) != end; p = breakAfter(q))
            total += cellWidth(std::string_view(p, static_cast<std::size_t>(q - p)));
        bytes.reserve(total);
        q = firstBreak;
    } else {
        bytes.assign(text);  // the lines are slices of the copy at the text's own offsets
    }
    for (p = breakAfter(q); (q = findBreakByte(p, end)) != end; p = breakAfter(q)) {
        std::string_view piece(p, static_cast<std::size_t>(q - p));
        std::size_t at = static_cast<std::size_t>(p - text.data());
        if (tabs) {
            at = bytes.size();
            appendExpanded(bytes, piece, at);
        }
        const std::size_t length = tabs ? bytes.size() - at : piece.size();
        widest_ = std::max(widest_, length);
        b.recs_.push_back(sliceRecord(base + at, length) | (lf ? kLf : 0));
        ++refs;
    }
    b.recs_.push_back(ownedRecord(owned(std::string(p, end) + std::string(suffix)), lastLf));
    b.lf_ = (b.recs_.size() - 1) * lf + lastLf;
    nextBase_ = base + bytes.size() + 1;
    if (refs) buffers_.push_back({std::move(bytes), {}, {}, base, refs});
    return b;
}

TextStore::LineBlock TextStore::exchange(std::size_t first, std::size_t count, LineBlock&& in) {
    first = std::min(first, count_);
    count = std::min(count, count_ - first);
    LineBlock out;
    if (first == 0 && count == count_ && count_ > 0) {
        // The whole text: the index itself changes hands.
        pristine_ = false;
        moveGap(count_);
        recs_.resize(count_);
        out.recs_.swap(recs_);
        out.lf_ = lfCount_;
        recs_.swap(in.recs_);
        count_ = gapStart_ = recs_.size();
        gapLength_ = 0;
        lfCount_ = in.lf_;
        in.lf_ = 0;
        return out;
    }
    // What needs memory comes first, so that running out of it changes nothing.
    const std::size_t same = std::min(count, in.size());
    out.recs_.reserve(count);
    if (in.size() > same) growGap(in.size() - same);
    pristine_ = false;
    // Lines that only change keep their records' places: typing in the middle of a long text
    // never moves the gap.
    for (std::size_t k = 0; k < same; ++k) out.recs_.push_back(std::exchange(rec(first + k), in.recs_[k]));
    const std::size_t at = first + same;
    if (count > same) {
        moveGap(at);
        const std::uint64_t* from = recs_.data() + gapStart_ + gapLength_;
        out.recs_.insert(out.recs_.end(), from, from + (count - same));
        gapLength_ += count - same;
        count_ -= count - same;
    } else if (in.size() > same) {
        const std::size_t add = in.size() - same;
        moveGap(at);
        std::copy(in.recs_.begin() + static_cast<std::ptrdiff_t>(same), in.recs_.end(),
                  recs_.begin() + static_cast<std::ptrdiff_t>(gapStart_));
        gapStart_ += add;
        gapLength_ -= add;
        count_ += add;
    }
    for (std::uint64_t r : out.recs_) out.lf_ += (r & kLf) != 0;
    lfCount_ = lfCount_ + in.lf_ - out.lf_;
    in.recs_.clear();
    in.lf_ = 0;
    return out;
}

void TextStore::dropLines(LineBlock& block) {
    for (std::uint64_t r : block.recs_) release(r);
    block.recs_.clear();
    block.lf_ = 0;
}

void TextStore::replaceLines(std::size_t first, std::size_t count, const std::vector<std::string>& lines,
                             const std::vector<bool>& lf) {
    LineBlock old = exchange(first, count, makeLines(lines, lf));
    dropLines(old);
}

std::string TextStore::join() const {
    if (pristine_) return std::string(buffers_[0].all());
    std::string out;
    out.resize(joinedSize());
    char* w = out.data();
    forEachChunk([&](std::string_view piece) {
        std::memcpy(w, piece.data(), piece.size());
        w += piece.size();
    });
    return out;
}

std::size_t TextStore::joinedSize() const {
    if (pristine_) return buffers_[0].all().size();
    std::size_t total = 2 * count_ - lfCount_;
    auto add = [&](std::uint64_t r) { total += (r & kApart) ? text(r).size() : (r >> kStartBits) & kMaxLength; };
    for (std::size_t i = 0; i < gapStart_; ++i) add(recs_[i]);
    for (std::size_t i = gapStart_ + gapLength_; i < recs_.size(); ++i) add(recs_[i]);
    return total;
}

std::size_t TextStore::copyJoined(char* out, std::size_t max) const {
    std::size_t done = 0;
    // Stops handing out pieces' bytes once the buffer is full; the rest of the walk costs little.
    forEachChunk([&](std::string_view piece) {
        const std::size_t n = std::min(max - done, piece.size());
        std::memcpy(out + done, piece.data(), n);
        done += n;
    });
    return done;
}

}  // namespace vantrel::editor
