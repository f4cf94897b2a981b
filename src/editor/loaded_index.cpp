// Building and reading the compact index of a loaded text's lines.
#include "editor/loaded_index.h"

#include <new>

namespace vantrel::editor {

// Packs each line of a loaded text into a 16-bit code, with a list on the side for lines that do
// not fit one. A line waits as pending until the next start is known, since its code holds the
// distance there; finish() must therefore follow the last add() before records are read. Reading
// rebuilds a start by adding up the steps from the line's block.
void LoadedIndex::reserve(std::size_t lines) {
    codes_.reserve(lines);
    blocks_.reserve(lines / kBlock + 1);
}

void LoadedIndex::add(std::uint64_t record, std::uint64_t start) {
    // The line before is settled first, so that a new block's firstOther counts the exceptions of
    // all earlier lines.
    if (pending_) settle(start);
    if (count_ % kBlock == 0) blocks_.push_back({start, static_cast<std::uint32_t>(others_.size())});
    pending_ = true;
    pendingRecord_ = record;
    pendingStart_ = start;
    ++count_;
}

void LoadedIndex::finish() {
    // The last line's step leads nowhere: whatever keeps it plain.
    if (pending_) settle(pendingStart_ + ((pendingRecord_ >> kStartBits) & kLengthMask));
    pending_ = false;
}

void LoadedIndex::settle(std::uint64_t nextStart) {
    const std::uint64_t r = pendingRecord_, stepped = nextStart - pendingStart_;
    const std::uint64_t length = (r >> kStartBits) & ((1ull << 22) - 1);
    const bool plain = !(r & kHasEntry) && (r & ((1ull << kStartBits) - 1)) == pendingStart_ &&
                       (r & ~(kLf | ((1ull << kStartBits) - 1) | (std::uint64_t{kLengthMask} << kStartBits))) == 0 &&
                       length < kOther && stepped >= length && stepped - length <= 3;
    if (plain) {
        // A line of 10 bytes and CR LF steps 12, so its gap is 2 and its code 10 | 2 << 13 =
        // 0x400a.
        codes_.push_back(static_cast<std::uint16_t>(length | ((stepped - length) << kGapShift) |
                                                    ((r & kLf) ? kLfCode : 0)));
    } else {
        // Every record's bits are kept as they are in others_ (an entry's, a long line's).
        if (others_.size() >= UINT32_MAX) throw std::bad_alloc();
        codes_.push_back(kOther);
        others_.push_back({stepped, r});
    }
}

std::uint64_t LoadedIndex::record(std::size_t i) const {
    const Block& b = blocks_[i / kBlock];
    std::uint64_t start = b.start;
    std::size_t other = b.firstOther;
    // `other` moves on only past lines coded kOther, so it ends on line i's own item if that line
    // has one.
    for (std::size_t k = i - i % kBlock; k < i; ++k) {
        const std::uint16_t code = codes_[k];
        if ((code & kLengthMask) == kOther)
            start += others_[other++].step;
        else
            start += step(code);
    }
    const std::uint16_t code = codes_[i];
    return (code & kLengthMask) == kOther ? others_[other].record : plainRecord(start, code);
}

std::size_t LoadedIndex::bytesHeld() const {
    return codes_.capacity() * sizeof(std::uint16_t) + blocks_.capacity() * sizeof(Block) +
           others_.capacity() * sizeof(Other);
}

}  // namespace vantrel::editor
