// The editor's text: lines of 8-bit bytes in one loaded buffer plus a line index; an edited line is a short list of
// pieces over the loaded bytes and an append-only buffer.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <cstring>
#include <memory>
#include <optional>
#include <utility>
#include <string>
#include <string_view>
#include <vector>

#include "editor/loaded_index.h"
#include "editor/record_array.h"
#include "platform/file_system.h"

#include "text/byte_search.h"
#include "text/line_breaks.h"
#include "text/pieces.h"
#include "text/tab_cells.h"

namespace vantrel::editor {

// Cuts a whole text into the editor's lines, in one pass over its bytes: the whole-text rule, each of
// its lines then shown cut at every lone LF it holds. Calls onLine(start, length, lfAfter) for each
// editor line, in order, offsets into text; lfAfter says that the line was cut at a lone LF (every
// other line is followed by CR LF when the text is joined again). Returns true when the text is
// already in its joined form: every break of its own lines CR LF, the last line followed by one, no
// NUL anywhere.
template <class OnLine>
bool cutIntoLines(const char* text, std::size_t size, OnLine&& onLine) {
    bool canonical = true;
    const bool nul = scanBreaks(std::string_view(text, size), kEditorLineRules,
                                [&](std::size_t start, std::size_t length, Break b) {
                                    canonical = canonical && (b == Break::CrLf || b == Break::Lf);
                                    onLine(start, length, b == Break::Lf);
                                });
    return canonical && !nul;
}

// Invariant: line i is a slice of one of the store's buffers (the loaded bytes, untouched since the load
// with their TABs, or a line of a large pasted text, shown with its TABs expanded) or a line entry: a list
// of pieces over the buffers (an edited line, which shows and holds its TABs as blanks, or a loaded line
// too long for a record). Each line carries the kind of break that follows it in the joined text: a lone
// LF, or CR LF. Until the first change that adds or takes out lines, the lines as loaded are a compact index of
// their own (LoadedIndex, about 2.5 bytes a line) with the few lines changed meanwhile beside it; that change
// turns it into the index of records. The index is a gap buffer of 8-byte
// records, so an edit in the middle of a million lines
// moves no records once the gap is there. Lines taken out for the undo history keep their records, so
// taking them and putting them back copies no text. Typed and small pasted text is appended to typing
// buffers that never move and are never written over; a large paste gets a buffer of its own, freed with
// the last line that refers to it.
class TextStore {
public:
    // Lines out of the store, each with its break, for a later put back: their bytes stay where
    // they are. Every block goes back through exchange() or dropLines().
    class LineBlock {
    public:
        LineBlock() = default;
        LineBlock(LineBlock&& o) noexcept { *this = std::move(o); }
        LineBlock& operator=(LineBlock&& o) noexcept {
            records_.swap(o.records_);
            std::swap(lf_, o.lf_);
            std::swap(inGap_, o.inGap_);
            return *this;
        }
        std::size_t size() const { return records_.size() + inGap_; }
        bool empty() const { return size() == 0; }

    private:
        friend class TextStore;
        RecordArray records_;
        std::size_t lf_ = 0;  // records followed by a lone LF
        // The block's last inGap_ records, those of a paste of very many lines, were written straight into the
        // index's gap, at its start, where exchange() takes them: such a block goes back at once, before the gap
        // moves (see makeEditWithText).
        std::size_t inGap_ = 0;
    };

    // Where an edit goes: cells [0, fromCol) of line fromLine come before what is put in, cells [toCol, end)
    // of line toLine after it; nothing when the store has no lines (inText false).
    struct EditPlace {
        std::size_t fromLine = 0, fromCol = 0, toLine = 0, toCol = 0;
        bool inText = false;
    };

    // Replaces all lines by the lines of bytes, without copying them.
    void load(std::string bytes);
    // The same for a file as it was read: the store keeps its buffer, nothing is copied.
    void load(platform::ByteBuffer bytes);
    void clear();

    std::size_t lineCount() const { return count_; }
    // The stored form of line i: for a slice of the loaded bytes, the slice itself; for any other line a
    // copy made for the call (for tests and short lines: valid until the fourth call after it).
    std::string_view line(std::size_t i) const { return text(record(i)); }
    // True, with the bytes, when line i is a slice whose stored form is its bytes (no copy needed).
    bool sliceOf(std::size_t i, std::string_view& bytes) const;
    // The size of line i's stored form (what the joined text holds of it), and its width in cells.
    std::size_t lineSize(std::size_t i) const { return recordSize(record(i)); }
    std::size_t width(std::size_t i) const { return recordWidth(record(i)); }
    // No more than the line's width, at once: a column within it needs no width worked out.
    std::size_t leastWidth(std::size_t i) const;
    // False when line i is known to hold no TAB: its columns are then its bytes.
    bool mayHoldTabs(std::size_t i) const;
    // Cells [c0, c1) of line i as it is shown (TABs as blanks), and bytes [b0, b1) of its stored form.
    void appendCells(std::string& out, std::size_t i, std::size_t c0, std::size_t c1 = SIZE_MAX) const {
        appendRecordCells(out, record(i), c0, c1);
    }
    void appendStored(std::string& out, std::size_t i, std::size_t b0, std::size_t b1 = SIZE_MAX) const;
    // How many cells and stored bytes of lines the two above have handed out since the load, counted so that
    // a test can see what one key reads of a long line.
    std::uint64_t cellsHandedOut() const { return handedOut_; }
    // True when line i is followed by a lone LF in the joined text (else by CR LF).
    bool lfAfter(std::size_t i) const { return (record(i) & kLf) != 0; }
    // True when some line is followed by a lone LF: breaks the user adds are then lone LFs too.
    bool usesLf() const { return lfCount_ > 0; }
    // Identity of a line's stored content, for caches: changes whenever the line's text does.
    std::uint64_t lineKey(std::size_t i) const;
    // True when line i is a slice of the loaded bytes (never edited).
    bool isLoaded(std::size_t i) const;
    // True when line i is an edited line: typeInto then puts a character into it where it stands.
    bool isEdited(std::size_t i) const;
    // The loaded bytes and what keeps them: they never change, and live on while someone holds
    // the keeper, also after the store has been cleared or loaded anew.
    std::shared_ptr<const void> loadedKeeper() const { return buffers_[0].loaded; }
    std::string_view loadedBytes() const { return buffers_[0].all(); }

    // New lines for the place: the cells before it, lines[0], ..., lines[n-1], the cells after it; each
    // inserted line's bytes appended to the typing buffer with their TABs, shown expanded. Every break
    // but the last is a lone LF when lf, the last one a lone LF when lastLf.
    // endCol, when given, receives the cell after the last inserted line's bytes.
    LineBlock makeEdit(const EditPlace& at, const std::vector<std::string>& lines, bool lf, bool lastLf,
                       std::size_t* endCol = nullptr);
    // The same for a large text cut at CR, CR LF and LF: it is copied once, with its TABs, into a buffer of
    // its own that its lines are slices and pieces of. The text may be a view of memory the store never
    // sees again (the clipboard's).
    LineBlock makeEditWithText(const EditPlace& at, std::string_view text, bool lf, bool lastLf,
                               std::size_t* endCol = nullptr);
    LineBlock makeLinesFrom(std::string_view text, bool lf, bool lastLf) { return makeEditWithText({}, text, lf, lastLf); }
    // New lines stored as given: line k followed by a lone LF when lf[k].
    LineBlock makeLines(const std::vector<std::string>& lines, const std::vector<bool>& lf);
    // Puts the block's lines in place of lines [first, first + count) and returns those. When it
    // cannot get memory (std::bad_alloc) the store and the block are as they were.
    LineBlock exchange(std::size_t first, std::size_t count, LineBlock&& in);
    // Frees what only the block refers to.
    void dropLines(LineBlock& block);
    std::string_view blockLine(const LineBlock& b, std::size_t k) const { return text(blockRecord(b, k)); }
    std::size_t blockLineSize(const LineBlock& b, std::size_t k) const { return recordSize(blockRecord(b, k)); }
    bool blockSliceOf(const LineBlock& b, std::size_t k, std::string_view& bytes) const;
    std::size_t blockWidth(const LineBlock& b, std::size_t k) const { return recordWidth(blockRecord(b, k)); }
    void appendBlockCells(std::string& out, const LineBlock& b, std::size_t k, std::size_t c0, std::size_t c1) const {
        appendRecordCells(out, blockRecord(b, k), c0, c1);
    }

    // Replaces lines [first, first + count) by the given lines (stored as given); line k
    // is followed by a lone LF when lf[k] (lf empty: every one by CR LF).
    void replaceLines(std::size_t first, std::size_t count, const std::vector<std::string>& lines,
                      const std::vector<bool>& lf = {});
    // Rewrites one line's text in place, stored as given; its break stays.
    void setLine(std::size_t i, std::string_view text);
    // Puts a character (not a TAB) into edited line i at cell `cell`: one piece is split, or the one
    // typed last grows, and the character is appended to the typing buffer.
    void typeInto(std::size_t i, std::size_t cell, char c);
    void setLfAfter(std::size_t i, bool lf);

    // Each line followed by its break, in one pass into a presized string.
    std::string join() const;
    // The size of join() and its first bytes, without building it: outside readers of a huge text
    // ask for its length and a part of it.
    std::size_t joinedSize() const;
    std::size_t copyJoined(char* out, std::size_t max) const;
    // Calls f(std::string_view) with consecutive pieces whose concatenation is exactly join():
    // untouched runs of lines come as one slice of a buffer, breaks included.
    template <class F>
    void forEachChunk(F&& f) const;
    // Calls f(std::string_view) with consecutive pieces of line i's stored form (TABs of edited lines
    // expanded a part at a time, never the whole line at once).
    template <class F>
    void forEachPiece(std::size_t i, F&& f) const {
        forEachRecordPiece(record(i), f);
    }
    // The width in cells of the longest line (in bytes) seen since the load; it never shrinks
    // on deletion, and a shorter line with many TABs may be wider. Good enough for a scroll range.
    std::size_t widestLine() const { return widest_; }

    // What breaks the store's invariants (the index's count and gap, the count of lone-LF breaks, each
    // record's slice inside its buffer or its line entry in use, its pieces inside their buffers and their
    // cells, the buffers' reference counts, the joined size), or the empty string when they all hold. For
    // tests and fuzz targets: it walks every line.
    std::string invariantFault() const;
    // The same for lines taken out of the store (an undo step's).
    std::string blockFault(const LineBlock& block) const;

private:
    static constexpr std::uint64_t kHasEntry = 1ull << 63;
    static constexpr std::uint64_t kLf = 1ull << 62;
    static constexpr std::uint64_t kExpand = 1ull << 61;  // a slice shown and stored with its TABs expanded
    static constexpr int kStartBits = 39;
    static_assert(LoadedIndex::kStartBits == kStartBits && LoadedIndex::kLf == kLf && LoadedIndex::kHasEntry == kHasEntry);
    static constexpr std::uint64_t kMaxStart = (1ull << kStartBits) - 1;
    static constexpr std::uint64_t kMaxLength = (1ull << 22) - 1;
    static constexpr std::uint64_t kEntryIndex = 0xffffffffu;
    // Runs at least this long get checkpoints of their cells; a typing buffer holds this much.
    static constexpr std::size_t kMarkFrom = std::size_t{64} << 10;
    static constexpr std::size_t kTypingBlock = std::size_t{64} << 10;
    // A line's stored form with TABs is read in parts of this many cells.
    static constexpr std::size_t kReadPart = std::size_t{1} << 20;

    // A slice's start is an offset into all buffers one after the other: buffer k begins at base.
    struct Buffer {
        std::string bytes;  // a pasted text, or typed text (then its capacity is reserved at once)
        // The loaded text (a file as it was read, or a string), shared with what refers to it
        // after the store has let it go (a rewrite that kept its unchanged runs).
        std::shared_ptr<const void> loaded;
        std::string_view loadedView;
        std::string_view all() const { return loaded ? loadedView : std::string_view(bytes); }
        std::uint64_t base = 0;
        // Records and pieces (in the store or in blocks) that refer to it, when counted (a large paste's);
        // the loaded buffer and the typing buffers are kept anyway.
        std::size_t refs = 0;
        bool counted = false;
        std::size_t room = 0;  // a typing buffer's reserved size, which its offsets keep free
    };
    // A line that its 8-byte record cannot hold: its pieces, what they add up to, and whether it is an
    // edited line (else a loaded one too long for a record, held as one piece as it is).
    struct LineEntry {
        std::vector<Piece> pieces;
        std::uint64_t cells = 0, stored = 0;
        std::uint32_t serial = 0;
        bool edited = false;
    };
    // Checkpoints of the long slices asked about, by the slice's start.
    struct SliceMarks {
        std::uint64_t start = ~0ull;
        std::shared_ptr<const CellMarks> marks;
    };

    std::string_view text(std::uint64_t r) const;
    std::size_t recordSize(std::uint64_t r) const;
    std::size_t recordWidth(std::uint64_t r) const;
    void appendRecordCells(std::string& out, std::uint64_t r, std::size_t c0, std::size_t c1) const;
    bool recordSlice(std::uint64_t r, std::string_view& bytes) const;
    std::string_view bytesAt(std::uint64_t start, std::uint64_t length) const;
    std::size_t bufferOf(std::uint64_t start) const;
    std::uint64_t record(std::size_t i) const {
        return compact_ ? compactRecord(i) : records_[i < gapStart_ ? i : i + gapLength_];
    }
    std::uint64_t compactRecord(std::size_t i) const {
        if (!changed_.empty()) {
            auto it = std::lower_bound(changed_.begin(), changed_.end(), i,
                                       [](const std::pair<std::size_t, std::uint64_t>& c, std::size_t k) { return c.first < k; });
            if (it != changed_.end() && it->first == i) return it->second;
        }
        return loadedIndex_.record(i);
    }
    std::uint64_t blockRecord(const LineBlock& b, std::size_t k) const {
        return k < b.records_.size() ? b.records_[k] : records_[gapStart_ + (k - b.records_.size())];
    }
    // Line i's record, to be written: valid until the next call.
    std::uint64_t& changeRecord(std::size_t i);
    // Turns the compact index of the lines as loaded into records, before anything changes them.
    void materialize() {
        if (compact_) materializeLoaded();
    }
    void materializeLoaded();
    // Calls f(record) for every line in order.
    template <class F>
    void forEachRecord(F&& f) const;
    std::uint64_t sliceRecord(std::uint64_t start, std::uint64_t length, bool expand);
    std::uint64_t keepPasted(std::string_view text);
    std::uint64_t entryRecord(std::vector<Piece> pieces, bool lf, bool edited);
    void indexLoaded();  // cuts the loaded buffer into lines
    std::uint32_t newEntry();
    void release(std::uint64_t r);
    void retain(const Piece& p);
    void releasePiece(const Piece& p);
    void moveGap(std::size_t pos);
    void growGap(std::size_t need);
    std::string recordFault(std::uint64_t r, std::vector<std::size_t>& uses) const;

    // Pieces: a record's, cut to cells, and bytes appended to the typing buffer.
    void piecesOf(std::uint64_t r, std::vector<Piece>& out) const;
    Piece slicePiece(std::uint64_t start, std::uint64_t length, bool expand) const;
    std::shared_ptr<const CellMarks> marksFor(std::uint64_t start, std::uint64_t length) const;
    void cutCells(std::uint64_t r, std::size_t c0, std::size_t c1, std::vector<Piece>& out);
    void cutPiece(const Piece& p, std::size_t c0, std::size_t c1, std::size_t col, std::vector<Piece>& out);
    Piece pastedPiece(std::uint64_t start, std::uint64_t length, std::size_t col) const;
    void cutAround(const EditPlace& at, std::vector<Piece>& left, std::vector<Piece>& right);
    void addEditedLine(LineBlock& b, std::vector<Piece> pieces, const std::optional<Piece>& put, std::size_t col,
                       const std::vector<Piece>* right, bool lf, bool lastLf, std::size_t* endCol);
    Piece typed(std::string_view bytes, std::size_t col);
    std::uint64_t appendTyped(std::string_view bytes);
    std::uint64_t newBufferBase() const;
    template <class F>
    void forEachRecordPiece(std::uint64_t r, F& f) const;
    void readStored(const Piece& p, std::string& part, const std::function<void(std::string_view)>& f) const;

    std::vector<Buffer> buffers_ = std::vector<Buffer>(1);  // buffer 0 is the loaded one
    RecordArray records_;
    // Until the first change that adds or takes out lines, the lines as loaded are in loadedIndex_ and records_
    // is empty; the records of the lines changed meanwhile (a key typed, a break changed) are in changed_, by
    // line, up to kMostChanged of them.
    LoadedIndex loadedIndex_;
    bool compact_ = false;
    std::vector<std::pair<std::size_t, std::uint64_t>> changed_;
    static constexpr std::size_t kMostChanged = 1024;
    std::size_t count_ = 0, gapStart_ = 0, gapLength_ = 0;
    std::size_t lfCount_ = 0;  // lines followed by a lone LF
    std::uint64_t nextBase_ = 0;  // where the next buffer's offsets begin
    std::size_t typing_ = 0;      // the typing buffer being filled (0: none yet)
    std::vector<LineEntry> entries_;
    std::vector<std::uint32_t> freeEntries_;
    std::uint32_t serial_ = 0;
    bool asLoaded_ = true;  // the joined text is the loaded bytes: no edit since a load whose bytes were canonical
    std::size_t widest_ = 0;
    mutable std::array<SliceMarks, 8> sliceMarks_{};
    mutable std::size_t nextSliceMarks_ = 0;
    mutable std::array<std::string, 4> copies_{};  // what line() handed out for lines that are no slice
    mutable std::size_t nextCopy_ = 0;
    mutable std::uint64_t handedOut_ = 0;
};

inline std::size_t TextStore::bufferOf(std::uint64_t start) const {
    if (buffers_.size() == 1 || start < buffers_[1].base) return 0;
    auto it = std::upper_bound(buffers_.begin(), buffers_.end(), start,
                               [](std::uint64_t s, const Buffer& b) { return s < b.base; });
    return static_cast<std::size_t>(it - buffers_.begin()) - 1;
}

inline std::string_view TextStore::bytesAt(std::uint64_t start, std::uint64_t length) const {
    const Buffer& b = buffers_[bufferOf(start)];
    return b.all().substr(static_cast<std::size_t>(start - b.base), static_cast<std::size_t>(length));
}

template <class F>
void TextStore::forEachRecordPiece(std::uint64_t r, F& f) const {
    std::string_view bytes;
    if (recordSlice(r, bytes)) {
        if (!bytes.empty()) f(bytes);
        return;
    }
    std::string part;
    auto out = [&](std::string_view s) { f(s); };
    if (!(r & kHasEntry)) return readStored(slicePiece(r & kMaxStart, (r >> kStartBits) & kMaxLength, true), part, out);
    for (const Piece& p : entries_[r & kEntryIndex].pieces) {
        if (!p.expand || !p.tabs) {
            if (p.length) f(bytesAt(p.start, p.length));
        } else {
            readStored(p, part, out);
        }
    }
}

template <class F>
void TextStore::forEachChunk(F&& f) const {
    if (asLoaded_) {
        if (!buffers_[0].all().empty()) f(buffers_[0].all());
        return;
    }
    static constexpr char kCrLf[] = "\r\n";
    // A run of slices, each followed in its buffer by its own break and the next one right after
    // it, goes out as one piece; anything else ends the run.
    const char *runStart = nullptr, *runEnd = nullptr, *runLimit = nullptr;
    auto flush = [&] {
        if (runEnd != runStart) f(std::string_view(runStart, static_cast<std::size_t>(runEnd - runStart)));
        runStart = runEnd = nullptr;
    };
    auto visit = [&](std::uint64_t r) {
        const bool lf = (r & kLf) != 0;
        const std::string_view brk = lf ? std::string_view(kCrLf + 1, 1) : std::string_view(kCrLf, 2);
        std::string_view s;
        if (!recordSlice(r, s)) {
            flush();
            forEachRecordPiece(r, f);
            f(brk);
            return;
        }
        const Buffer& b = buffers_[bufferOf(r & kMaxStart)];
        const char* limit = b.all().data() + b.all().size();
        if (s.data() != runEnd || limit != runLimit) {
            flush();
            runStart = s.data();
            runLimit = limit;
        }
        runEnd = s.data() + s.size();
        const bool there = lf ? runLimit - runEnd >= 1 && runEnd[0] == '\n'
                              : runLimit - runEnd >= 2 && runEnd[0] == '\r' && runEnd[1] == '\n';
        if (there) {
            runEnd += brk.size();
        } else {
            flush();
            f(brk);
        }
    };
    forEachRecord(visit);
    flush();
}

template <class F>
void TextStore::forEachRecord(F&& f) const {
    if (compact_) {
        auto c = changed_.begin();
        std::size_t i = 0;
        loadedIndex_.forEach([&](std::uint64_t r) {
            if (c != changed_.end() && c->first == i) r = (c++)->second;
            ++i;
            f(r);
        });
        return;
    }
    for (std::size_t i = 0; i < gapStart_; ++i) f(records_[i]);
    for (std::size_t i = gapStart_ + gapLength_; i < records_.size(); ++i) f(records_[i]);
}

}  // namespace vantrel::editor
