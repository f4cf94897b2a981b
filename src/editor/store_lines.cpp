// The text store's edited lines: pieces cut from the lines an edit touches, typed and pasted bytes appended to
// buffers of their own, and the stored form of pieces read a part at a time.
#include <algorithm>
#include <optional>

#include "editor/text_store.h"

namespace vantrel::editor {

Piece TextStore::slicePiece(std::uint64_t start, std::uint64_t length, bool expand) const {
    return makePiece(start, bytesAt(start, length), 0, expand, length >= kMarkFrom ? marksFor(start, length) : nullptr);
}

void TextStore::piecesOf(std::uint64_t r, std::vector<Piece>& out) const {
    if (r & kHasEntry) {
        const std::vector<Piece>& pieces = entries_[r & kEntryIndex].pieces;
        out.insert(out.end(), pieces.begin(), pieces.end());
        return;
    }
    const std::uint64_t length = (r >> kStartBits) & kMaxLength;
    if (length) out.push_back(slicePiece(r & kMaxStart, length, (r & kExpand) != 0));
}

std::shared_ptr<const CellMarks> TextStore::marksFor(std::uint64_t start, std::uint64_t length) const {
    for (const SliceMarks& m : sliceMarks_)
        if (m.start == start && m.marks && m.marks->size() == length) return m.marks;
    // One walk over the slice; what it finds serves every later question about the line and the pieces cut
    // from it.
    auto marks = std::make_shared<const CellMarks>(start, bytesAt(start, length), 0);
    sliceMarks_[nextSliceMarks_++ % sliceMarks_.size()] = {start, marks};
    return marks;
}

std::uint64_t TextStore::newBufferBase() const {
    const Buffer& last = buffers_.back();
    return std::max(nextBase_, last.base + std::max<std::size_t>(last.all().size(), last.room) + 1);
}

std::uint64_t TextStore::appendTyped(std::string_view bytes) {
    if (typing_ == 0 || buffers_[typing_].room - buffers_[typing_].bytes.size() < bytes.size()) {
        // A new buffer with its room reserved at once: what is written into it never moves.
        Buffer b;
        b.room = std::max(kTypingBlock, bytes.size());
        b.bytes.reserve(b.room);
        b.base = newBufferBase();
        nextBase_ = b.base + b.room + 1;
        buffers_.push_back(std::move(b));
        typing_ = buffers_.size() - 1;
    }
    Buffer& b = buffers_[typing_];
    const std::uint64_t start = b.base + b.bytes.size();
    b.bytes.append(bytes);
    return start;
}

Piece TextStore::typed(std::string_view bytes, std::size_t col) {
    const std::uint64_t start = appendTyped(bytes);
    return makePiece(start, bytesAt(start, bytes.size()), col, true);
}

// Cells [c0, c1) of piece p (whose first cell is cell `col` of its line) as pieces; the parts of a TAB that
// the range cuts through become blanks of the typing buffer.
void TextStore::cutPiece(const Piece& p, std::size_t c0, std::size_t c1, std::size_t col, std::vector<Piece>& out) {
    const PieceView v(p, bytesAt(p.start, p.length));
    c1 = std::min<std::size_t>(c1, p.cells);
    auto blanks = [&](std::size_t from, std::size_t to) {
        if (to > from) out.push_back(typed(std::string(to - from, ' '), col + from));
    };
    Piece q;
    if (c0 >= c1) return;
    if (v.cut(c0, c1, q)) {
        if (q.length) out.push_back(std::move(q));
        return;
    }
    const std::size_t b0 = v.byteAt(c0), at0 = v.cellOf(b0);
    if (at0 < c0) {  // c0 inside a TAB: the rest of its blanks first
        const std::size_t next = v.cellOf(b0 + 1);
        blanks(c0, std::min(next, c1));
        c0 = std::min(next, c1);
    }
    const std::size_t b1 = c1 >= p.cells ? p.length : v.byteAt(c1), at1 = v.cellOf(b1);
    const std::size_t whole = std::max(c0, std::min(at1, c1));  // the cells up to a TAB that c1 cuts
    if (c0 < whole && v.cut(c0, whole, q) && q.length) out.push_back(std::move(q));
    blanks(whole, c1);
}

void TextStore::cutCells(std::uint64_t r, std::size_t c0, std::size_t c1, std::vector<Piece>& out) {
    std::vector<Piece> pieces;
    piecesOf(r, pieces);
    std::size_t at = 0;
    for (const Piece& p : pieces) {
        const std::size_t end = at + static_cast<std::size_t>(p.cells);
        if (c0 < end && at < c1) cutPiece(p, std::max(c0, at) - at, std::min(c1, end) - at, at, out);
        at = end;
        if (at >= c1) break;
    }
}

void TextStore::cutAround(const EditPlace& at, std::vector<Piece>& left, std::vector<Piece>& right) {
    if (!at.inText) return;
    cutCells(record(at.fromLine), 0, at.fromCol, left);
    cutCells(record(at.toLine), at.toCol, SIZE_MAX, right);
}

// Adds to b an edited line: `pieces`, then what is put in (first cell col), then, for the last line of an edit, the
// cells after its place (`right`); *endCol then receives the cell after what was put in.
void TextStore::addEditedLine(LineBlock& b, std::vector<Piece> pieces, const std::optional<Piece>& put, std::size_t col,
                              const std::vector<Piece>* right, bool lf, bool lastLf, std::size_t* endCol) {
    if (put) pieces.push_back(*put);
    if (right && endCol) *endCol = col + (put ? static_cast<std::size_t>(put->cells) : 0);
    if (right) pieces.insert(pieces.end(), right->begin(), right->end());
    const bool brk = right ? lastLf : lf;
    b.records_.push_back(entryRecord(std::move(pieces), brk, true));
    b.lf_ += brk;
}

TextStore::LineBlock TextStore::makeEdit(const EditPlace& at, const std::vector<std::string>& lines, bool lf,
                                         bool lastLf, std::size_t* endCol) {
    std::vector<Piece> left, right;
    cutAround(at, left, right);
    LineBlock b;
    b.records_.reserve(lines.size());
    try {
        for (std::size_t k = 0; k < lines.size(); ++k) {
            const std::size_t col = k == 0 && at.inText ? at.fromCol : 0;
            std::optional<Piece> put;
            if (!lines[k].empty()) put = typed(lines[k], col);
            addEditedLine(b, k == 0 ? std::move(left) : std::vector<Piece>(), put, col,
                          k + 1 == lines.size() ? &right : nullptr, lf, lastLf, endCol);
        }
    } catch (...) {
        dropLines(b);
        throw;
    }
    asLoaded_ = false;
    return b;
}

// A run of a pasted buffer as a piece of a line, first cell `col`; a long one with TABs with its checkpoints.
Piece TextStore::pastedPiece(std::uint64_t start, std::uint64_t length, std::size_t col) const {
    const std::string_view bytes = bytesAt(start, length);
    std::shared_ptr<const CellMarks> marks;
    if (length >= kMarkFrom && containsByte(bytes.data(), bytes.size(), '\t'))
        marks = std::make_shared<const CellMarks>(start, bytes, col % kTabWidth);
    return makePiece(start, bytes, col, true, std::move(marks));
}

// The text copied once, with its TABs, into a buffer of its own: every line made of it is a slice or pieces of
// this copy. Returns where the buffer begins.
std::uint64_t TextStore::keepPasted(std::string_view text) {
    Buffer pasted;
    pasted.bytes.assign(text);
    pasted.base = newBufferBase();
    pasted.counted = true;
    const std::uint64_t base = pasted.base;
    buffers_.push_back(std::move(pasted));
    nextBase_ = base + text.size() + 1;
    return base;
}

TextStore::LineBlock TextStore::makeEditWithText(const EditPlace& at, std::string_view text, bool lf, bool lastLf,
                                                 std::size_t* endCol) {
    // Two passes over the text's lines: one counts them, so that the block is allocated once and exactly; the
    // other makes them, each line made when the next one is known (the last one ends with the cells after).
    std::size_t count = 0;
    scanBreaks(text, kInsertedTextRules, [&](std::size_t, std::size_t, Break) { ++count; });
    // A paste of very many lines writes the records after the lines it replaces straight into the gap, moved to
    // where they go, and exchange() takes them there: the index never holds them twice. (Not when the paste
    // replaces every line: then the block becomes the index.)
    const std::size_t replaced = at.inText ? at.toLine - at.fromLine + 1 : 0;
    const bool intoGap = at.inText && count >= RecordArray::kLarge && count > replaced && replaced < count_;
    LineBlock b;
    if (intoGap) {
        moveGap(at.toLine + 1);
        growGap(count - replaced);
    }
    b.records_.reserve(intoGap ? replaced : count);
    std::vector<Piece> left, right;
    cutAround(at, left, right);
    const std::uint64_t base = keepPasted(text);
    auto put = [&](std::size_t k, std::uint64_t r) {
        if (intoGap && k >= replaced)
            records_[gapStart_ + b.inGap_++] = r;
        else
            b.records_.push_back(r);
    };
    try {
        std::size_t k = 0;
        scanBreaks(text, kInsertedTextRules, [&](std::size_t s, std::size_t n, Break) {
            const bool first = k == 0, last = k + 1 == count;
            if (!first && !last) {
                const bool tabs = containsByte(text.data() + s, n, '\t');
                put(k++, sliceRecord(base + s, n, tabs) | (lf ? kLf : 0));
                widest_ = std::max(widest_, tabs ? cellWidth(text.substr(s, n)) : n);
                b.lf_ += lf;
                return;
            }
            const std::size_t col = first && at.inText ? at.fromCol : 0;
            std::optional<Piece> piece;
            if (n) piece = pastedPiece(base + s, n, col);
            addEditedLine(b, first ? std::move(left) : std::vector<Piece>(), piece, col, last ? &right : nullptr, lf,
                          lastLf, endCol);
            if (intoGap && k >= replaced) {  // made in the block: its record goes to the gap
                const std::uint64_t r = b.records_[b.records_.size() - 1];
                b.records_.resize(b.records_.size() - 1);
                put(k, r);
            }
            ++k;
        });
    } catch (...) {
        dropLines(b);
        throw;
    }
    Buffer& kept = buffers_[bufferOf(base)];
    if (kept.refs == 0) std::string().swap(kept.bytes);
    asLoaded_ = false;
    return b;
}

void TextStore::typeInto(std::size_t i, std::size_t cell, char c) {
    LineEntry& e = entries_[record(i) & kEntryIndex];
    std::vector<Piece>& pieces = e.pieces;
    std::size_t k = 0, at = 0;
    while (k < pieces.size() && at + pieces[k].cells < cell) at += static_cast<std::size_t>(pieces[k++].cells);
    const Buffer& typing = buffers_[typing_];
    if (k < pieces.size() && at + pieces[k].cells == cell && typing_ != 0 &&
        pieces[k].start + pieces[k].length == typing.base + typing.bytes.size() && !pieces[k].tabs &&
        typing.bytes.size() < typing.room) {
        // Right after the bytes typed last: they grow by one.
        appendTyped(std::string_view(&c, 1));
        ++pieces[k].length;
        ++pieces[k].cells;
    } else {
        std::vector<Piece> made;
        if (k < pieces.size()) cutPiece(pieces[k], 0, cell - at, at, made);
        made.push_back(typed(std::string_view(&c, 1), cell));
        if (k < pieces.size()) cutPiece(pieces[k], cell - at, SIZE_MAX, at, made);
        for (const Piece& p : made) retain(p);
        if (k < pieces.size()) {
            releasePiece(pieces[k]);
            pieces.erase(pieces.begin() + static_cast<std::ptrdiff_t>(k));
        }
        pieces.insert(pieces.begin() + static_cast<std::ptrdiff_t>(k), made.begin(), made.end());
    }
    ++e.cells;
    ++e.stored;
    e.serial = ++serial_;
    widest_ = std::max<std::size_t>(widest_, static_cast<std::size_t>(e.cells));
    asLoaded_ = false;
}

void TextStore::readStored(const Piece& p, std::string& part, const std::function<void(std::string_view)>& f) const {
    // TABs expanded a part at a time, each part from the cell where the one before ended.
    const std::string_view bytes = bytesAt(p.start, p.length);
    std::size_t col = p.phase;
    for (std::size_t b = 0; b < bytes.size(); b += kReadPart) {
        part.clear();
        appendExpandedAt(part, bytes.substr(b, kReadPart), col);
        col += part.size();
        f(part);
    }
}

}  // namespace vantrel::editor
