// Cells and bytes of pieces, found through the checkpoints of the run they were cut from.
#include "text/pieces.h"

#include <algorithm>

#include "text/byte_search.h"
#include "text/tab_cells.h"

namespace vantrel {

// Converts between bytes and the screen cells they fill, where a TAB fills the blanks up to its
// next stop. The constructor walks a long run once and notes the cell of every kStep-th byte;
// cellOf and byteAt then start at the nearest mark before the target. Pieces share the marks of
// the run they were cut from, and PieceView turns piece positions into run positions before asking
// them. Marks hold no bytes, so each call needs the same run again, contiguous in memory around
// the piece.
CellMarks::CellMarks(std::uint64_t origin, std::string_view run, std::size_t phase)
    : origin_(origin), size_(run.size()), phase_(phase) {
    cells_.reserve(run.size() / kStep + 1);
    std::size_t col = phase;
    for (std::size_t b = 0; b < run.size(); b += kStep) {
        cells_.push_back(col);
        const std::string_view part = run.substr(b, kStep);
        tabs_ = tabs_ || containsByte(part.data(), part.size(), '\t');
        col = cellAfter(part, col);
    }
    end_ = col;
}

std::size_t CellMarks::cellOf(std::string_view run, std::size_t b) const {
    // Also answers for an empty run and for b at a size that is a multiple of kStep: 16384 bytes
    // have one mark, so cells_[1] does not exist.
    if (b >= run.size()) return end_;
    const std::size_t k = b / kStep;
    return cellAfter(run.substr(k * kStep, b - k * kStep), cells_[k]);
}

std::size_t CellMarks::byteAt(std::string_view run, std::size_t c) const {
    if (c >= end_) return run.size();
    // A cell inside a TAB that ends at a mark falls to the mark before it, since the next one
    // already counts the blanks.
    auto it = std::upper_bound(cells_.begin(), cells_.end(), c);
    const std::size_t k = static_cast<std::size_t>(it - cells_.begin()) - 1;  // cells_[0] = phase <= c
    const std::size_t from = k * kStep;
    return from + byteOfCell(run.substr(from, kStep), c, cells_[k]);
}

Piece makePiece(std::uint64_t start, std::string_view bytes, std::size_t col, bool expand,
                std::shared_ptr<const CellMarks> marks) {
    Piece p;
    p.start = start;
    p.length = bytes.size();
    // TAB stops repeat every 8 cells, so the remainder is enough: col 13 gives 5.
    p.phase = static_cast<std::uint8_t>(col % kTabWidth);
    p.expand = expand;
    // The marks' flag speaks for the whole run, so it can be true for a piece without a TAB; the
    // cells still come out right.
    p.tabs = marks ? marks->tabs() : containsByte(bytes.data(), bytes.size(), '\t');
    p.marks = std::move(marks);
    if (!p.tabs) {
        p.cells = bytes.size();
    } else {
        // The view reads start, phase, tabs and marks, so these must be set first.
        const PieceView v(p, bytes);
        p.cells = v.cellOf(bytes.size());
    }
    return p;
}

PieceView::PieceView(const Piece& piece, std::string_view bytes) : piece_(piece), bytes_(bytes) {
    if (piece.marks && piece.tabs) {
        markOffset_ = static_cast<std::size_t>(piece.start - piece.marks->origin());
        markCell_ = piece.marks->cellOf(std::string_view(bytes.data() - markOffset_, piece.marks->size()), markOffset_);
    }
}

std::size_t PieceView::cellOf(std::size_t b) const {
    if (!piece_.tabs) return std::min(b, bytes_.size());
    b = std::min(b, bytes_.size());
    if (piece_.marks) {
        const std::string_view run(bytes_.data() - markOffset_, piece_.marks->size());
        return piece_.marks->cellOf(run, markOffset_ + b) - markCell_;
    }
    // With phase 5, an a and a TAB end at cell 8, so byte 2 starts at cell 3 of the piece.
    return cellAfter(bytes_.substr(0, b), piece_.phase) - piece_.phase;
}

std::size_t PieceView::byteAt(std::size_t c) const {
    if (!piece_.tabs) return std::min(c, bytes_.size());
    if (piece_.marks) {
        const std::string_view run(bytes_.data() - markOffset_, piece_.marks->size());
        const std::size_t b = piece_.marks->byteAt(run, markCell_ + c);
        // The marks know where the run ends, not the piece, so the result is clipped to the piece.
        return std::min(b, markOffset_ + bytes_.size()) - markOffset_;
    }
    return byteOfCell(bytes_, piece_.phase + c, piece_.phase);
}

void PieceView::appendCells(std::string& out, std::size_t c0, std::size_t c1) const {
    c1 = std::min<std::size_t>(c1, piece_.cells);
    if (c0 >= c1) return;
    if (!piece_.tabs) return void(out.append(bytes_.substr(c0, c1 - c0)));
    std::size_t b0 = byteAt(c0), at0 = cellOf(b0);
    // For a TAB and an x at phase 0, cells [3, 9) give five blanks up to cell 8, then x from byte
    // 1.
    if (at0 < c0) {  // inside a TAB: the rest of its blanks
        const std::size_t next = cellOf(b0 + 1);
        out.append(std::min(next, c1) - c0, ' ');
        if (next >= c1) return;
        b0 += 1;
        at0 = next;
    }
    const std::size_t b1 = byteAt(c1), at1 = cellOf(b1);
    appendExpandedAt(out, bytes_.substr(b0, b1 - b0), piece_.phase + at0);
    if (at1 < c1) out.append(c1 - at1, ' ');  // the first cells of a TAB
}

void PieceView::appendStored(std::string& out, std::size_t b0, std::size_t b1) const {
    // The stored form of an expanded piece is its cells, so b0 and b1 count cells here.
    if (piece_.expand) return appendCells(out, b0, b1);
    b1 = std::min<std::size_t>(b1, bytes_.size());
    if (b0 < b1) out.append(bytes_.substr(b0, b1 - b0));
}

bool PieceView::cut(std::size_t c0, std::size_t c1, Piece& out) const {
    c1 = std::min<std::size_t>(c1, piece_.cells);
    const std::size_t b0 = byteAt(c0), b1 = c1 >= piece_.cells ? bytes_.size() : byteAt(c1);
    if (cellOf(b0) != c0 || cellOf(b1) != c1) return false;
    out = piece_;
    out.start = piece_.start + b0;
    out.length = b1 - b0;
    out.cells = c1 - c0;
    out.phase = static_cast<std::uint8_t>((piece_.phase + c0) % kTabWidth);
    out.expand = true;  // an edited line shows its TABs as blanks, and holds them so
    if (out.tabs && !out.marks) out.tabs = containsByte(bytes_.data() + b0, out.length, '\t');
    return true;
}

}  // namespace vantrel
