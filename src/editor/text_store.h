// The editor's text: lines of 8-bit bytes in one loaded buffer plus a line index, edited lines kept apart.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.h"

#include "text/byte_search.h"
#include "text/line_breaks.h"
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

// Invariant: line i is either a slice of one of the store's buffers (the loaded bytes, untouched
// since the load with their TABs, or a large pasted text) or an owned string in a line entry
// (written by an edit), and carries the kind of break that follows it in the joined text: a lone LF, or
// CR LF. The index is a gap buffer of 8-byte records, so an edit in the middle of a million lines
// moves no records once the gap is there. Lines taken out for the undo history keep their
// records, so taking them and putting them back copies no text.
class TextStore {
public:
    // Lines out of the store, each with its break, for a later put back: their bytes stay where
    // they are. Every block goes back through exchange() or dropLines().
    class LineBlock {
    public:
        std::size_t size() const { return records_.size(); }
        bool empty() const { return records_.empty(); }

    private:
        friend class TextStore;
        std::vector<std::uint64_t> records_;
        std::size_t lf_ = 0;  // records followed by a lone LF
    };

    // Replaces all lines by the lines of bytes, without copying them.
    void load(std::string bytes);
    // The same for a file as it was read: the store keeps its buffer, nothing is copied.
    void load(platform::ByteBuffer bytes);
    void clear();

    std::size_t lineCount() const { return count_; }
    std::string_view line(std::size_t i) const { return text(record(i)); }
    // True when line i is followed by a lone LF in the joined text (else by CR LF).
    bool lfAfter(std::size_t i) const { return (record(i) & kLf) != 0; }
    // True when some line is followed by a lone LF: breaks the user adds are then lone LFs too.
    bool usesLf() const { return lfCount_ > 0; }
    // Identity of a line's stored content, for caches: changes whenever the line's text does.
    std::uint64_t lineKey(std::size_t i) const;
    // True when line i is a slice of the loaded bytes (never edited).
    bool isLoaded(std::size_t i) const;
    // The loaded bytes and what keeps them: they never change, and live on while someone holds
    // the keeper, also after the store has been cleared or loaded anew.
    std::shared_ptr<const void> loadedKeeper() const { return buffers_[0].loaded; }
    std::string_view loadedBytes() const { return buffers_[0].all(); }

    // New lines, owned: line k followed by a lone LF when lf[k]; noTabs when none holds a TAB.
    LineBlock makeLines(std::vector<std::string> lines, const std::vector<bool>& lf, bool noTabs = false);
    // New lines from a whole text whose lines become a buffer of the store, cut at CR, CR LF and LF: the
    // first piece comes after `prefix`, the last before `suffix`; pieces with TABs are stored
    // TAB-expanded, the others as slices of the text. Every break but the last is a lone LF when
    // lf, the last one a lone LF when lastLf.
    // The text is read once and copied once, into that buffer: it may be a view of memory the store
    // never sees again (the clipboard's).
    LineBlock makeLinesFrom(std::string_view text, std::string_view prefix, std::string_view suffix, bool lf,
                            bool lastLf);
    // Puts the block's lines in place of lines [first, first + count) and returns those. When it
    // cannot get memory (std::bad_alloc) the store and the block are as they were.
    LineBlock exchange(std::size_t first, std::size_t count, LineBlock&& in);
    // Frees what only the block refers to.
    void dropLines(LineBlock& block);
    std::string_view blockLine(const LineBlock& b, std::size_t k) const { return text(b.records_[k]); }

    // Replaces lines [first, first + count) by the given lines (stored as given, owned); line k
    // is followed by a lone LF when lf[k] (lf empty: every one by CR LF).
    void replaceLines(std::size_t first, std::size_t count, const std::vector<std::string>& lines,
                      const std::vector<bool>& lf = {});
    // Rewrites one line's text in place; its break stays.
    void setLine(std::size_t i, std::string text);
    // True when line i is an owned text; insertInto then puts bytes into it where it stands,
    // without a copy of the rest of the line (typing into a long line).
    bool isOwned(std::size_t i) const { return (record(i) & kHasEntry) && entries_[record(i) & kEntryIndex].owned; }
    // True when line i is known to hold no TAB (an edited line: its columns are its bytes), without
    // looking at its bytes.
    bool knownWithoutTabs(std::size_t i) const { return isOwned(i) && entries_[record(i) & kEntryIndex].noTabs; }
    void insertInto(std::size_t i, std::size_t at, std::string_view bytes);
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
    // The width in cells of the longest line (in bytes) seen since the load; it never shrinks
    // on deletion, and a shorter line with many TABs may be wider. Good enough for a scroll range.
    std::size_t widestLine() const { return widest_; }

    // What breaks the store's invariants (the index's count and gap, the count of lone-LF breaks, each
    // record's slice inside its buffer or its line entry in use, the buffers' reference counts, the
    // joined size), or the empty string when they all hold. For tests and fuzz targets: it walks every line.
    std::string invariantFault() const;
    // The same for lines taken out of the store (an undo step's).
    std::string blockFault(const LineBlock& block) const;

private:
    static constexpr std::uint64_t kHasEntry = 1ull << 63;
    static constexpr std::uint64_t kLf = 1ull << 62;
    static constexpr int kStartBits = 40;
    static constexpr std::uint64_t kMaxStart = (1ull << kStartBits) - 1;
    static constexpr std::uint64_t kMaxLength = (1ull << 22) - 1;
    static constexpr std::uint64_t kEntryIndex = 0xffffffffu;

    // A slice's start is an offset into all buffers one after the other: buffer k begins at base.
    struct Buffer {
        std::string bytes;  // a pasted text
        // The loaded text (a file as it was read, or a string), shared with what refers to it
        // after the store has let it go (a rewrite that kept its unchanged runs).
        std::shared_ptr<const void> loaded;
        std::string_view loadedView;
        std::string_view all() const { return loaded ? loadedView : std::string_view(bytes); }
        std::uint64_t base = 0;
        std::size_t refs = 0;  // records (in the store or in blocks) that refer to it; the loaded one is kept anyway
    };
    // A line that its 8-byte record cannot hold: an owned text (written by an edit), or a slice whose start or
    // length needs more bits than a record has. Its record then names the entry (kHasEntry).
    struct LineEntry {
        std::string text;                     // the owned text when owned
        std::uint64_t start = 0, length = 0;  // a slice when not owned
        bool owned = false;
        bool noTabs = false;  // owned, and known to hold no TAB
        std::uint32_t serial = 0;
    };
    struct Slice {
        const char* data;
        std::size_t size;
        const char* bufferEnd;
    };

    std::string_view text(std::uint64_t r) const;
    // The slice record r stands for, or none when it is an owned text.
    bool slice(std::uint64_t r, Slice& out) const;
    std::size_t bufferOf(std::uint64_t start) const;
    std::size_t bufferAfterFirst(std::uint64_t start) const;
    std::uint64_t record(std::size_t i) const { return records_[i < gapStart_ ? i : i + gapLength_]; }
    std::uint64_t& record(std::size_t i) { return records_[i < gapStart_ ? i : i + gapLength_]; }
    std::uint64_t sliceRecord(std::uint64_t start, std::uint64_t length);
    std::uint64_t ownedRecord(std::string text, bool lf, bool noTabs = false);
    void indexLoaded();  // cuts the loaded buffer into lines
    std::uint32_t newEntry();
    void release(std::uint64_t r);
    void moveGap(std::size_t pos);
    void growGap(std::size_t need);
    std::string recordFault(std::uint64_t r, std::vector<std::size_t>& uses) const;

    std::vector<Buffer> buffers_ = std::vector<Buffer>(1);  // buffer 0 is the loaded one
    std::vector<std::uint64_t> records_;
    std::size_t count_ = 0, gapStart_ = 0, gapLength_ = 0;
    std::size_t lfCount_ = 0;  // lines followed by a lone LF
    std::uint64_t nextBase_ = 0;  // where the next pasted text's offsets begin
    std::vector<LineEntry> entries_;
    std::vector<std::uint32_t> freeEntries_;
    std::uint32_t serial_ = 0;
    bool asLoaded_ = true;  // the joined text is the loaded bytes: no edit since a load whose bytes were canonical
    std::size_t widest_ = 0;
};

inline bool TextStore::slice(std::uint64_t r, Slice& out) const {
    std::uint64_t start, length;
    if (r & kHasEntry) {
        const LineEntry& e = entries_[r & kEntryIndex];
        if (e.owned) return false;
        start = e.start;
        length = e.length;
    } else {
        start = r & kMaxStart;
        length = (r >> kStartBits) & kMaxLength;
    }
    const Buffer& b = buffers_[bufferOf(start)];
    out.data = b.all().data() + (start - b.base);
    out.size = length;
    out.bufferEnd = b.all().data() + b.all().size();
    return true;
}

inline std::size_t TextStore::bufferOf(std::uint64_t start) const {
    if (buffers_.size() == 1 || start < buffers_[1].base) return 0;
    return bufferAfterFirst(start);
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
        Slice s{};
        if (!(r & kHasEntry) && buffers_.size() == 1) {  // the common case: a slice of the loaded bytes
            s.data = buffers_[0].all().data() + (r & kMaxStart);
            s.size = (r >> kStartBits) & kMaxLength;
            s.bufferEnd = buffers_[0].all().data() + buffers_[0].all().size();
        } else if (!slice(r, s)) {
            flush();
            std::string_view t = text(r);
            if (!t.empty()) f(t);
            f(brk);
            return;
        }
        if (s.data != runEnd || s.bufferEnd != runLimit) {
            flush();
            runStart = s.data;
            runLimit = s.bufferEnd;
        }
        runEnd = s.data + s.size;
        const bool there = lf ? runLimit - runEnd >= 1 && runEnd[0] == '\n'
                              : runLimit - runEnd >= 2 && runEnd[0] == '\r' && runEnd[1] == '\n';
        if (there) {
            runEnd += brk.size();
        } else {
            flush();
            f(brk);
        }
    };
    for (std::size_t i = 0; i < gapStart_; ++i) visit(records_[i]);
    for (std::size_t i = gapStart_ + gapLength_; i < records_.size(); ++i) visit(records_[i]);
    flush();
}

}  // namespace vantrel::editor
