// The text store's index of line records, what each record stands for, and the whole text.
#include "editor/text_store.h"

#include <algorithm>

namespace vantrel::editor {

// Keeps each line as a 64-bit record, which names a slice of a buffer or, with kHasEntry, an entry
// holding a list of pieces. A load cuts the bytes into a compact index; a few changed records sit
// beside it in changed_, and larger changes expand it into records_, an array with a gap at
// gapStart_. Edits are built as a LineBlock, which exchange() trades for the lines it replaces;
// the block that comes back keeps its buffer references until dropLines() releases them.
void TextStore::clear() {
    std::vector<Buffer>(1).swap(buffers_);  // buffer 0 is the loaded one, empty here
    RecordArray().swap(records_);
    loadedIndex_.clear();
    changed_.clear();
    compact_ = false;
    entries_.clear();
    freeEntries_.clear();
    count_ = gapStart_ = gapLength_ = lfCount_ = 0;
    nextBase_ = 0;
    typing_ = 0;
    asLoaded_ = true;
    widest_ = 0;
    sliceMarks_ = {};
}

void TextStore::load(std::string bytes) {
    clear();
    auto kept = std::make_shared<const std::string>(std::move(bytes));
    // The view is taken from the string in its final home: a short string may hold its bytes
    // inside the object, so a view from before the move could be left pointing at the old one.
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
    // lines do not take stays reserved, untouched, for lines added later (see growGap). The
    // estimate counts every CR, LF and NUL as a break, as the lines of an odd text may be.
    const std::size_t sample = std::min<std::size_t>(n, 1u << 20);
    std::size_t sampleBreaks = 0;
    for (const char *q = p, *e = p + sample; (q = findLineByte(q, e)) != e; ++q) {
        ++sampleBreaks;
        if (*q == '\r' && q + 1 != e && q[1] == '\n') ++q;  // CR LF is one break
    }
    // The added one stands for the line after the last break. A text of 10,000 bytes with 199
    // breaks gives 0.02 lines a byte, so about 200 * 1.15 + 64 = 294 lines are reserved; an empty
    // text reserves 64.
    const double perByte = sample ? static_cast<double>(sampleBreaks + 1) / static_cast<double>(sample) : 0;
    loadedIndex_.reserve(static_cast<std::size_t>(perByte * static_cast<double>(n) * 1.15) + 64);
    std::size_t longest = 0, longestStart = 0;
    asLoaded_ = cutIntoLines(p, n, [&](std::size_t s, std::size_t len, bool lf) {
        // The loaded buffer counts no references: a line that fits a record is written as one at once.
        const std::uint64_t r = s <= kMaxStart && len <= kMaxLength ? s | (std::uint64_t{len} << kStartBits)
                                                                    : sliceRecord(s, len, false);
        loadedIndex_.add(r | (lf ? kLf : 0), s);
        lfCount_ += lf;
        if (len > longest) longest = len, longestStart = s;
    });
    // The index holds back its newest line until this call, so it comes before size and records
    // are used.
    loadedIndex_.finish();
    compact_ = true;
    // While the index is compact the gap is empty and stands at the end, as invariantFault()
    // checks.
    count_ = gapStart_ = loadedIndex_.size();
    gapLength_ = 0;
    // The walk that measures the longest line leaves its checkpoints, for the keys typed into it.
    if (longest >= kMarkFrom)
        widest_ = marksFor(longestStart, longest)->endCell();
    else
        widest_ = cellWidth(std::string_view(p + longestStart, longest));
}

void TextStore::materializeLoaded() {
    // The records are made in full before the store changes: running out of memory here changes nothing. The
    // index gets its gap for lines added later, as at the load.
    RecordArray made;
    // Reserved in full so that the records are pushed and the gap added without growing again:
    // 6400 lines take 6400 + 100 + 16 = 6516 slots, 116 of them the gap.
    made.reserve(count_ + count_ / 64 + 16);
    loadedIndex_.forEach([&](std::uint64_t r) { made.push_back(r); });
    made.resize(count_ + count_ / 64 + 16);
    // The compact index still holds these lines as loaded, so the changed records must be laid
    // over them before it is let go.
    for (const auto& [line, r] : changed_) made[line] = r;
    records_.swap(made);
    gapStart_ = count_;
    gapLength_ = records_.size() - count_;
    loadedIndex_.clear();
    changed_.clear();
    compact_ = false;
}

// Gives a reference through which the caller overwrites line i's record. With the compact index it
// lies in changed_, kept sorted by line for the binary search; a line not there yet is put in with
// its loaded record, and once kMostChanged are held the index is expanded instead. The next call
// may insert or expand and so move the storage: use the reference before then.
std::uint64_t& TextStore::changeRecord(std::size_t i) {
    if (compact_) {
        auto it = std::lower_bound(changed_.begin(), changed_.end(), i,
                                   [](const std::pair<std::size_t, std::uint64_t>& c, std::size_t k) { return c.first < k; });
        if (it != changed_.end() && it->first == i) return it->second;
        if (changed_.size() < kMostChanged) return changed_.insert(it, {i, loadedIndex_.record(i)})->second;
        materializeLoaded();
    }
    return records_[i < gapStart_ ? i : i + gapLength_];
}

// ---- what a record stands for ----

bool TextStore::recordSlice(std::uint64_t r, std::string_view& bytes) const {
    // Succeeds only where the line's stored form is one run of buffer bytes, which can then be
    // viewed without a copy. Edited entries are refused even with a single piece, and so are
    // slices with kExpand, whose TABs read as blanks.
    if (r & kHasEntry) {
        const LineEntry& e = entries_[r & kEntryIndex];
        if (e.edited || e.pieces.size() != 1) return false;  // a long loaded line is one piece as it is
        bytes = bytesAt(e.pieces[0].start, e.pieces[0].length);
        return true;
    }
    if (r & kExpand) return false;
    bytes = bytesAt(r & kMaxStart, (r >> kStartBits) & kMaxLength);
    return true;
}

bool TextStore::sliceOf(std::size_t i, std::string_view& bytes) const { return recordSlice(record(i), bytes); }

bool TextStore::blockSliceOf(const LineBlock& b, std::size_t k, std::string_view& bytes) const {
    return recordSlice(blockRecord(b, k), bytes);
}

// A line that is not one run of bytes is put together in one of the strings of copies_, used in
// turn. Such a view holds only until later calls that copy come round to the same string, so a
// caller that keeps the text must copy it.
std::string_view TextStore::text(std::uint64_t r) const {
    std::string_view bytes;
    if (recordSlice(r, bytes)) return bytes;
    std::string& copy = copies_[nextCopy_++ % copies_.size()];
    copy.clear();
    auto add = [&](std::string_view piece) { copy.append(piece); };
    forEachRecordPiece(r, add);
    return copy;
}

// The bytes of the line's stored form, without its break. An entry has the sum ready; a slice with
// kExpand must be measured, because its TABs count as the blanks they become.
std::size_t TextStore::recordSize(std::uint64_t r) const {
    if (r & kHasEntry) return static_cast<std::size_t>(entries_[r & kEntryIndex].stored);
    const std::size_t length = (r >> kStartBits) & kMaxLength;
    return (r & kExpand) ? static_cast<std::size_t>(slicePiece(r & kMaxStart, length, true).cells) : length;
}

std::size_t TextStore::recordWidth(std::uint64_t r) const {
    if (r & kHasEntry) return static_cast<std::size_t>(entries_[r & kEntryIndex].cells);
    return static_cast<std::size_t>(slicePiece(r & kMaxStart, (r >> kStartBits) & kMaxLength, false).cells);
}

// A lower bound of the line's width that reads none of its bytes, where recordWidth() may have to
// walk a slice to measure its TABs.
std::size_t TextStore::leastWidth(std::size_t i) const {
    const std::uint64_t r = record(i);
    if (r & kHasEntry) {
        const LineEntry& e = entries_[r & kEntryIndex];
        // An edited line may be empty and have no pieces, so pieces[0] is read only for an
        // unedited entry, which has exactly one.
        return static_cast<std::size_t>(e.edited ? e.cells : e.pieces[0].length);
    }
    return (r >> kStartBits) & kMaxLength;  // every byte takes at least a cell
}

bool TextStore::mayHoldTabs(std::size_t i) const {
    const std::uint64_t r = record(i);
    if (r & kHasEntry) {
        const std::vector<Piece>& pieces = entries_[r & kEntryIndex].pieces;
        return std::any_of(pieces.begin(), pieces.end(), [](const Piece& p) { return p.tabs && !p.expand; });
    }
    std::string_view bytes;
    // A slice with kExpand fails recordSlice() and so answers false: its TABs are given out as
    // blanks.
    return recordSlice(r, bytes) && containsByte(bytes.data(), bytes.size(), '\t');
}

// Appends cells [c0, c1) of the line. The pieces lie end to end, and the range is clipped to each
// and made relative to its first cell: with pieces of 5 and 7 cells, [3, 8) takes [3, 5) of the
// first and [0, 3) of the second. A range beyond the line's end appends what there is.
void TextStore::appendRecordCells(std::string& out, std::uint64_t r, std::size_t c0, std::size_t c1) const {
    std::vector<Piece> pieces;
    piecesOf(r, pieces);
    const std::size_t before = out.size();
    std::size_t at = 0;
    for (const Piece& p : pieces) {
        const std::size_t end = at + static_cast<std::size_t>(p.cells);
        if (c0 < end && at < c1)
            PieceView(p, bytesAt(p.start, p.length)).appendCells(out, std::max(c0, at) - at, std::min(c1, end) - at);
        at = end;
        if (at >= c1) break;
    }
    handedOut_ += out.size() - before;
}

// The same walk as appendRecordCells(), but b0 and b1 count bytes of the stored form. The two
// differ where a TAB is kept as it is: one byte that can span several cells.
void TextStore::appendStored(std::string& out, std::size_t i, std::size_t b0, std::size_t b1) const {
    std::vector<Piece> pieces;
    piecesOf(record(i), pieces);
    const std::size_t before = out.size();
    std::size_t at = 0;
    for (const Piece& p : pieces) {
        const std::size_t end = at + static_cast<std::size_t>(p.storedSize());
        if (b0 < end && at < b1)
            PieceView(p, bytesAt(p.start, p.length)).appendStored(out, std::max(b0, at) - at, std::min(b1, end) - at);
        at = end;
        if (at >= b1) break;
    }
    handedOut_ += out.size() - before;
}

// A key for the line's text, without its break: the lone-LF bit is left out. An entry's index
// alone would not do, since typing changes an entry in place and a freed slot is used again; both
// give it a new serial, and so a new key.
std::uint64_t TextStore::lineKey(std::size_t i) const {
    std::uint64_t r = record(i);
    if (!(r & kHasEntry)) return r & ~kLf;
    return kHasEntry | (static_cast<std::uint64_t>(entries_[r & kEntryIndex].serial) << 32) | (r & kEntryIndex);
}

bool TextStore::isLoaded(std::size_t i) const {
    const std::uint64_t r = record(i);
    if (!(r & kHasEntry)) return !(r & kExpand) && bufferOf(r & kMaxStart) == 0;
    const LineEntry& e = entries_[r & kEntryIndex];
    return !e.edited && bufferOf(e.pieces[0].start) == 0;
}

// Not the opposite of isLoaded(): a pasted line kept as a plain slice lies in a buffer other than
// 0 and has no entry, so both answer false.
bool TextStore::isEdited(std::size_t i) const {
    const std::uint64_t r = record(i);
    return (r & kHasEntry) && entries_[r & kEntryIndex].edited;
}

// ---- records, entries and the buffers they refer to ----

std::uint64_t TextStore::sliceRecord(std::uint64_t start, std::uint64_t length, bool expand) {
    // Either way the new record holds one reference to its buffer: taken here for a slice that
    // fits the record's fields, or in entryRecord() for one too long or too far into the text.
    if (start <= kMaxStart && length <= kMaxLength) {
        retain(Piece{start, length, 0, 0, false, false, nullptr});
        return start | (length << kStartBits) | (expand ? kExpand : 0);
    }
    // `expand` is also passed as `edited`, so that recordSlice() does not hand out the raw TABs of
    // such a line.
    return entryRecord({slicePiece(start, length, expand)}, false, expand);
}

// Takes over the pieces, adds up their cells and stored size, and retains each one's buffer;
// release() gives back the same references piece by piece. An empty list makes an empty line.
std::uint64_t TextStore::entryRecord(std::vector<Piece> pieces, bool lf, bool edited) {
    const std::uint32_t a = newEntry();
    LineEntry& e = entries_[a];
    e.pieces = std::move(pieces);
    e.edited = edited;
    for (const Piece& p : e.pieces) {
        e.cells += p.cells;
        e.stored += p.storedSize();
        retain(p);
    }
    // Only ever raised here; releasing a wide line does not lower it.
    widest_ = std::max<std::size_t>(widest_, static_cast<std::size_t>(e.cells));
    return kHasEntry | (lf ? kLf : 0) | a;
}

std::uint32_t TextStore::newEntry() {
    std::uint32_t a;
    // Freed slots are used first, the latest freed before the others, so entries_ grows only when
    // none is free.
    if (!freeEntries_.empty()) {
        a = freeEntries_.back();
        freeEntries_.pop_back();
    } else {
        a = static_cast<std::uint32_t>(entries_.size());
        entries_.emplace_back();
    }
    entries_[a] = LineEntry{};
    entries_[a].serial = ++serial_;
    return a;
}

// Counts one more user of the piece's buffer, if that buffer is counted, as keepPasted() marks its
// own. Other buffers keep their bytes however many lines let go of them.
void TextStore::retain(const Piece& p) {
    Buffer& b = buffers_[bufferOf(p.start)];
    if (b.counted) ++b.refs;
}

void TextStore::releasePiece(const Piece& p) {
    Buffer& b = buffers_[bufferOf(p.start)];
    // Swapping with an empty string gives the memory back, which clear() need not do. The buffer
    // itself stays in the list, so the bases and places of the others hold.
    if (b.counted && --b.refs == 0) std::string().swap(b.bytes);
}

// Frees what record r alone holds: its line entry, and its share of a pasted buffer.
void TextStore::release(std::uint64_t r) {
    // Only the start matters to releasePiece(), which finds the buffer by it.
    if (!(r & kHasEntry)) return releasePiece(Piece{r & kMaxStart, 0, 0, 0, false, false, nullptr});
    const auto a = static_cast<std::uint32_t>(r & kEntryIndex);
    for (const Piece& p : entries_[a].pieces) releasePiece(p);
    // From here on the slot may go to another line, so no copy of r may be used or released again.
    entries_[a] = LineEntry{};
    freeEntries_.push_back(a);
}

void TextStore::setLfAfter(std::size_t i, bool lf) {
    // Leaving early keeps an unchanged text marked as loaded and adds nothing to changed_.
    if (lfAfter(i) == lf) return;
    // This may need memory and throw, so it comes before the flag and the count change.
    std::uint64_t& r = changeRecord(i);
    asLoaded_ = false;
    lfCount_ = lf ? lfCount_ + 1 : lfCount_ - 1;
    r ^= kLf;
}

void TextStore::moveGap(std::size_t pos) {
    materialize();
    std::uint64_t* d = records_.data();
    if (pos < gapStart_)
        std::memmove(d + pos + gapLength_, d + pos, (gapStart_ - pos) * sizeof *d);
    else if (pos > gapStart_)
        std::memmove(d + gapStart_, d + gapStart_ + gapLength_, (pos - gapStart_) * sizeof *d);
    gapStart_ = pos;
}

void TextStore::growGap(std::size_t need) {
    materialize();
    if (gapLength_ >= need) return;
    // A large index grows where it lies (it was reserved with room to spare), so it is never held twice; the
    // records after the gap move up.
    const std::size_t after = count_ - gapStart_;
    // More than is asked for, so that a run of small insertions does not shift the tail each time:
    // with 1600 lines, no gap and a need of 1, 100 + 64 = 164 slots are added.
    const std::size_t extra = std::max(need - gapLength_, count_ / 16 + 64);
    records_.resize(records_.size() + extra);
    // Read after the resize, which may have moved the records.
    std::uint64_t* d = records_.data();
    std::memmove(d + gapStart_ + gapLength_ + extra, d + gapStart_ + gapLength_, after * sizeof *d);
    gapLength_ += extra;
}

TextStore::LineBlock TextStore::makeLines(const std::vector<std::string>& lines, const std::vector<bool>& lf) {
    LineBlock b;
    b.records_.reserve(lines.size());
    try {
        for (std::size_t k = 0; k < lines.size(); ++k) {
            // A line without a flag of its own gets the two-byte break.
            const bool l = k < lf.size() && lf[k];
            Piece p = typed(lines[k], 0);
            p.expand = false;  // stored as given
            std::vector<Piece> pieces;
            // An empty line gets an entry with no pieces; recordFault() treats a piece of length
            // zero as a fault.
            if (p.length) pieces.push_back(std::move(p));
            b.records_.push_back(entryRecord(std::move(pieces), l, true));
            b.lf_ += l;
        }
    } catch (...) {
        // The entries made so far belong to no line yet, so they are released here before the
        // error goes on.
        dropLines(b);
        throw;
    }
    return b;
}

void TextStore::setLine(std::size_t i, std::string_view text) {
    // The new line is complete before the old one leaves, so a failure while making it keeps line
    // i in place. It takes over the old line's kind of break.
    LineBlock made = makeLines({std::string(text)}, {lfAfter(i)});
    LineBlock old = exchange(i, 1, std::move(made));
    dropLines(old);
}

// Puts the lines of `in` where lines [first, first + count) were and returns those. References
// travel with the records, so none is retained or released here: the caller keeps the returned
// block, for instance to exchange it back, or drops it. A range past the end is cut to the text,
// and `in` comes out empty.
TextStore::LineBlock TextStore::exchange(std::size_t first, std::size_t count, LineBlock&& in) {
    first = std::min(first, count_);
    count = std::min(count, count_ - first);
    // Lines changed in place keep the compact index, as long as few of them are; anything else makes the records.
    if (compact_ && (count != in.size() || in.inGap_ || (first == 0 && count == count_) ||
                     changed_.size() + count > kMostChanged))
        materializeLoaded();
    LineBlock out;
    if (first == 0 && count == count_ && count_ > 0) {
        // The whole text: the index itself changes hands.
        asLoaded_ = false;
        // With the gap at the end, cutting the array to count_ leaves just the lines' records,
        // which is what a block holds.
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
    if (compact_) changed_.reserve(changed_.size() + count);
    if (in.size() > same) growGap(in.size() - same);
    asLoaded_ = false;
    // Lines that only change keep their records' places: typing in the middle of a long text
    // never moves the gap.
    for (std::size_t k = 0; k < same; ++k) out.records_.push_back(std::exchange(changeRecord(first + k), in.records_[k]));
    // The lines both sides have are done; the rest shrinks or grows the text here. Replacing 3
    // lines by 5 changes three in place and puts two into the gap, while replacing 5 by 3 gives
    // the last two slots to the gap.
    const std::size_t at = first + same;
    if (count > same) {
        moveGap(at);
        // The lines to go now lie right behind the gap. They are copied out, and the longer gap
        // then covers their slots.
        const std::uint64_t* from = records_.data() + gapStart_ + gapLength_;
        out.records_.append(from, from + (count - same));
        gapLength_ += count - same;
        count_ -= count - same;
    } else if (in.size() > same) {
        const std::size_t add = in.size() - same;
        // For a block with records in the gap this moves nothing, because makeEditWithText() left
        // the gap at this line; a move would write over them.
        moveGap(at);
        if (!in.inGap_)  // (a block's records in the gap are where they go already)
            std::copy(in.records_.begin() + static_cast<std::ptrdiff_t>(same), in.records_.end(),
                      records_.begin() + static_cast<std::ptrdiff_t>(gapStart_));
        gapStart_ += add;
        gapLength_ -= add;
        count_ += add;
    }
    for (std::uint64_t r : out.records_) out.lf_ += (r & kLf) != 0;
    // Added before it is subtracted, so the unsigned count does not dip below zero on the way.
    lfCount_ = lfCount_ + in.lf_ - out.lf_;
    // The store owns these records now; a later dropLines() on `in` must find none to release.
    in.records_.clear();
    in.lf_ = in.inGap_ = 0;
    return out;
}

// Releases what the block's records hold and empties it, so dropping it twice does no harm.
void TextStore::dropLines(LineBlock& block) {
    for (std::uint64_t r : block.records_) release(r);
    // These records are found by the gap's place, so the gap must not move or be filled between
    // making such a block and dropping it.
    for (std::size_t k = 0; k < block.inGap_; ++k) release(records_[gapStart_ + k]);
    block.records_.clear();
    block.inGap_ = 0;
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
    // The pieces are copied below without a bound, so joinedSize() must add up to exactly what
    // forEachChunk() hands out.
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
    // Two bytes of break for each line, the last one too, less one for each lone LF: 3 lines with
    // one lone LF have 5 bytes of breaks.
    std::size_t total = 2 * count_ - lfCount_;
    forEachRecord([&](std::uint64_t r) { total += recordSize(r); });
    return total;
}

// Copies at most `max` bytes and returns how many. It adds no final NUL, for which
// Document::copyText() keeps a byte back, and it can stop in the middle of a line.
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
    // Checks that a slice lies within its buffer and counts it as a use, for the comparison with
    // the references later on.
    auto inBounds = [&](std::uint64_t start, std::uint64_t length) {
        const std::size_t k = bufferOf(start);
        const Buffer& b = buffers_[k];
        ++uses[k];
        // Compared by subtraction, as start + length could wrap round for a damaged record and
        // pass.
        return start >= b.base && start - b.base <= b.all().size() && length <= b.all().size() - (start - b.base);
    };
    if (!(r & kHasEntry)) {
        if ((r & ~(kLf | kExpand | kMaxStart | (kMaxLength << kStartBits))) != 0) return "a slice record has stray bits";
        return inBounds(r & kMaxStart, (r >> kStartBits) & kMaxLength) ? std::string() : "a slice reaches beyond its buffer";
    }
    const std::uint64_t a = r & kEntryIndex;
    if (a >= entries_.size()) return "a record names no line entry";
    if (std::find(freeEntries_.begin(), freeEntries_.end(), a) != freeEntries_.end()) return "a record names a freed entry";
    const LineEntry& e = entries_[a];
    if (!e.edited && (e.pieces.size() != 1 || e.pieces[0].expand)) return "a long loaded line is not one piece as it is";
    std::uint64_t cells = 0, stored = 0;
    for (const Piece& p : e.pieces) {
        // The bounds come first, since the checks after them read the piece's bytes.
        if (!inBounds(p.start, p.length)) return "a piece reaches beyond its buffer";
        if (p.length == 0) return "an empty piece";
        if (PieceView(p, bytesAt(p.start, p.length)).cellOf(p.length) != p.cells) return "a piece's cells are wrong";
        if (!p.tabs && p.cells != p.length) return "a piece without TABs shows other cells than bytes";
        cells += p.cells;
        stored += p.storedSize();
    }
    if (cells != e.cells || stored != e.stored) return "a line entry's cells or size is not what its pieces add up to";
    return {};
}

// Walks the whole text and returns the first broken rule in words, or an empty string when all
// hold. It reads every line and recounts the cells of entries' pieces, so its cost grows with the
// text.
std::string TextStore::invariantFault() const {
    if (compact_ ? count_ != loadedIndex_.size() || !records_.empty() || gapLength_ != 0 || gapStart_ != count_
                 : count_ + gapLength_ != records_.size() || gapStart_ > count_)
        return "the index's count and gap disagree";
    std::vector<std::size_t> uses(buffers_.size());
    std::size_t lf = 0, size = 0;
    for (std::size_t i = 0; i < count_; ++i) {
        const std::uint64_t r = record(i);
        if (std::string why = recordFault(r, uses); !why.empty()) return why + " (line " + std::to_string(i) + ")";
        lf += (r & kLf) != 0;
        // Added up line by line to be compared with joinedSize(), which takes the buffer's size
        // for a text still as loaded.
        size += recordSize(r) + ((r & kLf) ? 1 : 2);
        if (asLoaded_ && !isLoaded(i)) return "a text still as loaded holds an edited line";
    }
    if (lf != lfCount_) return "the count of lone-LF breaks is wrong";
    for (std::size_t k = 0; k < changed_.size(); ++k)
        if (!compact_ || changed_[k].first >= count_ || (k && changed_[k - 1].first >= changed_[k].first) ||
            changed_.size() > kMostChanged)
            return "the lines changed beside the compact index are not in order, or too many";
    if (compact_) {  // a line found through its block is the one the walk in order finds
        std::size_t i = 0;
        bool same = true;
        loadedIndex_.forEach([&](std::uint64_t r) { same = same && r == loadedIndex_.record(i++); });
        if (!same) return "the compact index's lines disagree";
    }
    if (size != joinedSize()) return "the joined size is wrong";
    for (std::size_t k = 1; k < buffers_.size(); ++k) {
        // More references than uses is no fault: a block taken out by an edit still holds its
        // share of the buffer.
        if (buffers_[k].counted && uses[k] > buffers_[k].refs) return "a pasted buffer has more users than references";
        if (buffers_[k].room && buffers_[k].bytes.size() > buffers_[k].room) return "a typing buffer outgrew its room";
        // A typing buffer claims its whole room, not just the bytes it has now, because later
        // typing fills the offsets up to there.
        if (buffers_[k].base < buffers_[k - 1].base + std::max(buffers_[k - 1].all().size(), buffers_[k - 1].room))
            return "buffers overlap in the offsets";
    }
    for (std::uint32_t a : freeEntries_)
        if (a >= entries_.size()) return "the free list names no entry";
    return {};
}

// The same checks for lines held outside the text, or waiting in its gap. The uses are counted but
// not compared with references, as the text and other blocks may share the buffers.
std::string TextStore::blockFault(const LineBlock& block) const {
    std::vector<std::size_t> uses(buffers_.size());
    std::size_t lf = 0;
    for (std::size_t k = 0; k < block.size(); ++k) {
        const std::uint64_t r = blockRecord(block, k);
        if (std::string why = recordFault(r, uses); !why.empty()) return why + " (in a block)";
        lf += (r & kLf) != 0;
    }
    return lf == block.lf_ ? std::string() : "a block's count of lone-LF breaks is wrong";
}

}  // namespace vantrel::editor
