// The text store's index, its edits and the two conversions between a whole text and lines.
#include "editor/text_store.h"

#include <algorithm>

namespace vantrel::editor {

void TextStore::clear() {
    std::vector<Buffer>(1).swap(buffers_);  // buffer 0 is the loaded one, empty here
    std::vector<std::uint64_t>().swap(records_);
    entries_.clear();
    freeEntries_.clear();
    count_ = gapStart_ = gapLength_ = lfCount_ = 0;
    nextBase_ = 0;
    asLoaded_ = true;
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
    std::size_t sampleBreaks = 0;
    for (const char *q = p, *e = p + sample; (q = findLineByte(q, e)) != e; ++q) {
        ++sampleBreaks;
        if (*q == '\r' && q + 1 != e && q[1] == '\n') ++q;  // CR LF is one break
    }
    const double perByte = sample ? static_cast<double>(sampleBreaks + 1) / static_cast<double>(sample) : 0;
    records_.reserve(static_cast<std::size_t>(perByte * static_cast<double>(n) * 1.15) + 64);
    std::size_t longest = 0, longestStart = 0;
    asLoaded_ = cutIntoLines(p, n, [&](std::size_t s, std::size_t len, bool lf) {
        records_.push_back(sliceRecord(s, len) | (lf ? kLf : 0));
        lfCount_ += lf;
        if (len > longest) longest = len, longestStart = s;
    });
    count_ = records_.size();
    records_.resize(count_ + count_ / 64 + 16);
    gapStart_ = count_;
    gapLength_ = records_.size() - count_;
    widest_ = cellWidth(std::string_view(p + longestStart, longest));
}

std::size_t TextStore::bufferAfterFirst(std::uint64_t start) const {
    auto it = std::upper_bound(buffers_.begin(), buffers_.end(), start,
                               [](std::uint64_t s, const Buffer& b) { return s < b.base; });
    return static_cast<std::size_t>(it - buffers_.begin()) - 1;
}

std::string_view TextStore::text(std::uint64_t r) const {
    if ((r & kHasEntry) && entries_[r & kEntryIndex].owned) return entries_[r & kEntryIndex].text;
    Slice s{};
    slice(r, s);
    return std::string_view(s.data, s.size);
}

bool TextStore::isLoaded(std::size_t i) const {
    const std::uint64_t r = record(i);
    if (!(r & kHasEntry)) return bufferOf(r & kMaxStart) == 0;
    const LineEntry& e = entries_[r & kEntryIndex];
    return !e.owned && bufferOf(e.start) == 0;
}

std::uint64_t TextStore::sliceRecord(std::uint64_t start, std::uint64_t length) {
    if (start <= kMaxStart && length <= kMaxLength) return start | (length << kStartBits);
    std::uint32_t a = newEntry();
    entries_[a].start = start;
    entries_[a].length = length;
    return kHasEntry | a;
}

std::uint64_t TextStore::ownedRecord(std::string text, bool lf, bool noTabs) {
    widest_ = std::max(widest_, noTabs ? text.size() : cellWidth(text));
    if (!noTabs) noTabs = !containsByte(text.data(), text.size(), '\t');
    std::uint32_t a = newEntry();
    entries_[a].text = std::move(text);
    entries_[a].owned = true;
    entries_[a].noTabs = noTabs;
    return kHasEntry | (lf ? kLf : 0) | a;
}

std::uint32_t TextStore::newEntry() {
    std::uint32_t a;
    if (!freeEntries_.empty()) {
        a = freeEntries_.back();
        freeEntries_.pop_back();
    } else {
        a = static_cast<std::uint32_t>(entries_.size());
        entries_.emplace_back();
    }
    LineEntry& e = entries_[a];
    e.text.clear();
    e.owned = false;
    e.noTabs = false;
    e.start = e.length = 0;
    e.serial = ++serial_;
    return a;
}

// Frees what record r alone holds: its line entry, or its share of a pasted buffer.
void TextStore::release(std::uint64_t r) {
    std::uint64_t start = r & kMaxStart;
    if (r & kHasEntry) {
        auto a = static_cast<std::uint32_t>(r & kEntryIndex);
        const bool owned = entries_[a].owned;
        start = entries_[a].start;
        std::string().swap(entries_[a].text);
        freeEntries_.push_back(a);
        if (owned) return;
    }
    const std::size_t k = bufferOf(start);
    if (k != 0 && --buffers_[k].refs == 0) std::string().swap(buffers_[k].bytes);
}

std::uint64_t TextStore::lineKey(std::size_t i) const {
    std::uint64_t r = record(i);
    if (!(r & kHasEntry)) return r & ~kLf;
    return kHasEntry | (static_cast<std::uint64_t>(entries_[r & kEntryIndex].serial) << 32) | (r & kEntryIndex);
}

void TextStore::setLine(std::size_t i, std::string text) {
    asLoaded_ = false;
    widest_ = std::max(widest_, cellWidth(text));
    std::uint64_t& r = record(i);
    const std::uint64_t old = r;
    const bool ownedEntry = (old & kHasEntry) && entries_[old & kEntryIndex].owned;
    if (ownedEntry) {
        const auto a = static_cast<std::uint32_t>(old & kEntryIndex);
        entries_[a].serial = ++serial_;
        entries_[a].noTabs = !containsByte(text.data(), text.size(), '\t');
        entries_[a].text = std::move(text);
        return;
    }
    r = ownedRecord(std::move(text), (old & kLf) != 0);
    release(old);
}

void TextStore::insertInto(std::size_t i, std::size_t at, std::string_view bytes) {
    LineEntry& e = entries_[record(i) & kEntryIndex];
    e.text.insert(at, bytes);
    e.noTabs = e.noTabs && !containsByte(bytes.data(), bytes.size(), '\t');
    e.serial = ++serial_;
    widest_ = std::max(widest_, e.text.size());
    asLoaded_ = false;
}

void TextStore::setLfAfter(std::size_t i, bool lf) {
    std::uint64_t& r = record(i);
    if (((r & kLf) != 0) == lf) return;
    asLoaded_ = false;
    lfCount_ = lf ? lfCount_ + 1 : lfCount_ - 1;
    r ^= kLf;
}

void TextStore::moveGap(std::size_t pos) {
    std::uint64_t* d = records_.data();
    if (pos < gapStart_)
        std::memmove(d + pos + gapLength_, d + pos, (gapStart_ - pos) * sizeof *d);
    else if (pos > gapStart_)
        std::memmove(d + gapStart_, d + gapStart_ + gapLength_, (pos - gapStart_) * sizeof *d);
    gapStart_ = pos;
}

void TextStore::growGap(std::size_t need) {
    if (gapLength_ >= need) return;
    const std::size_t after = count_ - gapStart_;
    const std::size_t spare = records_.capacity() - records_.size();
    if (spare >= need - gapLength_) {
        // Within the room reserved at the load: the records after the gap move up in place, and
        // the index is never held twice.
        const std::size_t extra = std::min(spare, std::max(need - gapLength_, count_ / 16 + 64));
        records_.resize(records_.size() + extra);
        std::uint64_t* d = records_.data();
        std::memmove(d + gapStart_ + gapLength_ + extra, d + gapStart_ + gapLength_, after * sizeof *d);
        gapLength_ += extra;
        return;
    }
    std::size_t extra = std::max(need, count_ / 16 + 64);
    std::vector<std::uint64_t> bigger(records_.size() + extra);
    std::copy(records_.begin(), records_.begin() + static_cast<std::ptrdiff_t>(gapStart_), bigger.begin());
    std::copy(records_.end() - static_cast<std::ptrdiff_t>(after), records_.end(),
              bigger.end() - static_cast<std::ptrdiff_t>(after));
    records_.swap(bigger);
    gapLength_ += extra;
}

TextStore::LineBlock TextStore::makeLines(std::vector<std::string> lines, const std::vector<bool>& lf, bool noTabs) {
    LineBlock b;
    b.records_.reserve(lines.size());
    for (std::size_t k = 0; k < lines.size(); ++k) {
        const bool l = k < lf.size() && lf[k];
        b.records_.push_back(ownedRecord(std::move(lines[k]), l, noTabs));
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
        b.records_.push_back(ownedRecord(owned(std::string(prefix).append(text).append(suffix)), lastLf));
        b.lf_ = lastLf;
        return b;
    }
    b.records_.push_back(ownedRecord(owned(std::string(prefix) + std::string(p, q)), lf));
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
        b.records_.push_back(sliceRecord(base + at, length) | (lf ? kLf : 0));
        ++refs;
    }
    b.records_.push_back(ownedRecord(owned(std::string(p, end) + std::string(suffix)), lastLf));
    b.lf_ = (b.records_.size() - 1) * lf + lastLf;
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
        asLoaded_ = false;
        moveGap(count_);
        records_.resize(count_);
        out.records_.swap(records_);
        out.lf_ = lfCount_;
        records_.swap(in.records_);
        count_ = gapStart_ = records_.size();
        gapLength_ = 0;
        lfCount_ = in.lf_;
        in.lf_ = 0;
        return out;
    }
    // What needs memory comes first, so that running out of it changes nothing.
    const std::size_t same = std::min(count, in.size());
    out.records_.reserve(count);
    if (in.size() > same) growGap(in.size() - same);
    asLoaded_ = false;
    // Lines that only change keep their records' places: typing in the middle of a long text
    // never moves the gap.
    for (std::size_t k = 0; k < same; ++k) out.records_.push_back(std::exchange(record(first + k), in.records_[k]));
    const std::size_t at = first + same;
    if (count > same) {
        moveGap(at);
        const std::uint64_t* from = records_.data() + gapStart_ + gapLength_;
        out.records_.insert(out.records_.end(), from, from + (count - same));
        gapLength_ += count - same;
        count_ -= count - same;
    } else if (in.size() > same) {
        const std::size_t add = in.size() - same;
        moveGap(at);
        std::copy(in.records_.begin() + static_cast<std::ptrdiff_t>(same), in.records_.end(),
                  records_.begin() + static_cast<std::ptrdiff_t>(gapStart_));
        gapStart_ += add;
        gapLength_ -= add;
        count_ += add;
    }
    for (std::uint64_t r : out.records_) out.lf_ += (r & kLf) != 0;
    lfCount_ = lfCount_ + in.lf_ - out.lf_;
    in.records_.clear();
    in.lf_ = 0;
    return out;
}

void TextStore::dropLines(LineBlock& block) {
    for (std::uint64_t r : block.records_) release(r);
    block.records_.clear();
    block.lf_ = 0;
}

void TextStore::replaceLines(std::size_t first, std::size_t count, const std::vector<std::string>& lines,
                             const std::vector<bool>& lf) {
    LineBlock old = exchange(first, count, makeLines(lines, lf));
    dropLines(old);
}

std::string TextStore::join() const {
    if (asLoaded_) return std::string(buffers_[0].all());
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
    if (asLoaded_) return buffers_[0].all().size();
    std::size_t total = 2 * count_ - lfCount_;
    auto add = [&](std::uint64_t r) { total += (r & kHasEntry) ? text(r).size() : (r >> kStartBits) & kMaxLength; };
    for (std::size_t i = 0; i < gapStart_; ++i) add(records_[i]);
    for (std::size_t i = gapStart_ + gapLength_; i < records_.size(); ++i) add(records_[i]);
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

// ---- the invariant check ----

std::string TextStore::recordFault(std::uint64_t r, std::vector<std::size_t>& uses) const {
    std::uint64_t start = r & kMaxStart, length = (r >> kStartBits) & kMaxLength;
    if (r & kHasEntry) {
        const std::uint64_t a = r & kEntryIndex;
        if (a >= entries_.size()) return "a record names no line entry";
        if (std::find(freeEntries_.begin(), freeEntries_.end(), a) != freeEntries_.end()) return "a record names a freed entry";
        const LineEntry& e = entries_[a];
        if (e.owned) {
            if (e.noTabs && containsByte(e.text.data(), e.text.size(), '\t')) return "a line said to hold no TAB holds one";
            return {};
        }
        start = e.start;
        length = e.length;
    } else if ((r & ~(kLf | kMaxStart | (kMaxLength << kStartBits))) != 0) {
        return "a slice record has stray bits";
    }
    const std::size_t k = bufferOf(start);
    const Buffer& b = buffers_[k];
    if (start < b.base || start - b.base > b.all().size() || length > b.all().size() - (start - b.base))
        return "a slice reaches beyond its buffer";
    ++uses[k];
    return {};
}

std::string TextStore::invariantFault() const {
    if (count_ + gapLength_ != records_.size() || gapStart_ > count_) return "the index's count and gap disagree";
    std::vector<std::size_t> uses(buffers_.size());
    std::size_t lf = 0, size = 0;
    for (std::size_t i = 0; i < count_; ++i) {
        const std::uint64_t r = record(i);
        if (std::string why = recordFault(r, uses); !why.empty()) return why + " (line " + std::to_string(i) + ")";
        lf += (r & kLf) != 0;
        size += text(r).size() + ((r & kLf) ? 1 : 2);
        if (asLoaded_ && ((r & kHasEntry) || bufferOf(r & kMaxStart) != 0)) return "a text still as loaded holds an edited line";
    }
    if (lf != lfCount_) return "the count of lone-LF breaks is wrong";
    if (size != joinedSize()) return "the joined size is wrong";
    for (std::size_t k = 1; k < buffers_.size(); ++k) {
        if (uses[k] > buffers_[k].refs) return "a pasted buffer has more users than references";
        if (k > 0 && buffers_[k].base < buffers_[k - 1].base + buffers_[k - 1].all().size())
            return "buffers overlap in the offsets";
    }
    for (std::uint32_t a : freeEntries_)
        if (a >= entries_.size()) return "the free list names no entry";
    return {};
}

std::string TextStore::blockFault(const LineBlock& block) const {
    std::vector<std::size_t> uses(buffers_.size());
    std::size_t lf = 0;
    for (std::uint64_t r : block.records_) {
        if (std::string why = recordFault(r, uses); !why.empty()) return why + " (in a block)";
        lf += (r & kLf) != 0;
    }
    return lf == block.lf_ ? std::string() : "a block's count of lone-LF breaks is wrong";
}

}  // namespace vantrel::editor
