// Runs of bytes read through the TAB cell rule, with checkpoints on long ones: the pieces an edited line is made of.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel {

// The cell of every kStep-th byte of a long run of bytes whose first byte is shown at cell `phase` (0 to 7), so
// that a cell or a byte anywhere in the run is found by a binary search and a walk of at most kStep bytes.
// Made in one walk over the run; the run's bytes are given again to each question, never kept.
class CellMarks {
public:
    static constexpr std::size_t kStep = std::size_t{16} << 10;

    CellMarks(std::uint64_t origin, std::string_view run, std::size_t phase);

    std::uint64_t origin() const { return origin_; }  // where the run starts, in the offsets of its owner
    std::size_t size() const { return size_; }
    std::size_t phase() const { return phase_; }
    std::size_t endCell() const { return end_; }  // the cell after the run
    bool tabs() const { return tabs_; }
    // The cell at which byte b of the run starts (run.size(): the end cell).
    std::size_t cellOf(std::string_view run, std::size_t b) const;
    // The byte of the run that covers cell c (cells counted as in cellOf); run.size() beyond its end.
    std::size_t byteAt(std::string_view run, std::size_t c) const;

private:
    std::uint64_t origin_;
    std::size_t size_, phase_, end_ = 0;
    bool tabs_ = false;
    std::vector<std::size_t> cells_;  // cells_[k]: the cell of byte k * kStep
};

// Bytes of one of a store's buffers in a line, and where their TABs stop: the first byte is shown at a cell
// whose remainder by 8 is `phase`.
struct Piece {
    std::uint64_t start = 0;   // in the store's offsets
    std::uint64_t length = 0;  // bytes
    std::uint64_t cells = 0;   // the cells they show
    std::uint8_t phase = 0;
    bool expand = false;  // read TAB-expanded (what an edited line holds); else as the bytes are
    bool tabs = false;    // holds a TAB, so that its cells are not its bytes
    // Checkpoints of the long run the piece was cut from (a loaded line), shared by all pieces cut from it.
    std::shared_ptr<const CellMarks> marks;

    // The size of the piece in the line's stored form.
    std::uint64_t storedSize() const { return expand ? cells : length; }
};

// A piece with its bytes, for reading and cutting it: cells and bytes are counted from the piece's start.
class PieceView {
public:
    PieceView(const Piece& piece, std::string_view bytes);

    // The cell at which byte b starts, and the byte that covers cell c (bytes.size() beyond the end).
    std::size_t cellOf(std::size_t b) const;
    std::size_t byteAt(std::size_t c) const;
    // Appends cells [c0, c1) of what the piece shows (c1 clipped to its cells).
    void appendCells(std::string& out, std::size_t c0, std::size_t c1) const;
    // Appends bytes [b0, b1) of the piece's stored form.
    void appendStored(std::string& out, std::size_t b0, std::size_t b1) const;
    // The piece's cells [c0, c1) as a piece of their own; false when a TAB covers c0 or c1 only in part (those
    // cells are blanks that need bytes of their own).
    bool cut(std::size_t c0, std::size_t c1, Piece& out) const;

private:
    const Piece& piece_;
    std::string_view bytes_;
    std::size_t markOffset_ = 0, markCell_ = 0;  // where the piece lies in its marks' run
};

// Makes a piece of bytes shown from cell col (the marks, if any, are those of the run the bytes lie in).
Piece makePiece(std::uint64_t start, std::string_view bytes, std::size_t col, bool expand,
                std::shared_ptr<const CellMarks> marks = nullptr);

}  // namespace vantrel
