// The index of a text's lines as loaded, before any edit: about 2.5 bytes a line instead of a record's 8.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vantrel::editor {

// Each line as a 16-bit code (its length, the bytes of its break, a lone-LF flag) and, every kBlock lines, where
// the block's first line starts; a line's start is its block's start plus the codes before it in the block, a scan
// of fewer than kBlock codes. A line the code cannot describe (a long one, one whose record is a line entry, one
// followed by more than three bytes the line does not show) keeps its whole record and its step to the next line
// in a list of its own, which the block points into. The lines never change: the first edit turns the index into
// records (see TextStore::materialize), and this is let go.
class LoadedIndex {
public:
    // The record layout it gives back for a plain line: start | length << kStartBits | (lf ? kLf : 0).
    static constexpr int kStartBits = 39;
    static constexpr std::uint64_t kLf = 1ull << 62;
    static constexpr std::uint64_t kHasEntry = 1ull << 63;

    void reserve(std::size_t lines);
    // Adds the next line: its record (as the store would keep it) and where its bytes start in the text. Lines
    // come in order of their starts.
    void add(std::uint64_t record, std::uint64_t start);
    // After the last add().
    void finish();
    void clear() { *this = LoadedIndex(); }

    std::size_t size() const { return count_; }
    std::uint64_t record(std::size_t i) const;
    // Calls f(record) for every line in order, without a scan per line.
    template <class F>
    void forEach(F&& f) const;
    // The memory it holds, for the benchmarks.
    std::size_t bytesHeld() const;

private:
    static constexpr std::size_t kBlock = 32;
    static constexpr std::uint16_t kLengthMask = 0x1fff;
    static constexpr std::uint16_t kOther = kLengthMask;  // the line is in others_
    static constexpr int kGapShift = 13;
    static constexpr std::uint16_t kLfCode = 0x8000;
    struct Block {
        std::uint64_t start = 0;  // of the block's first line
        std::uint32_t firstOther = 0;  // the first of others_ at or after it
    };
    struct Other {
        std::uint64_t step = 0;  // from this line's start to the next one's
        std::uint64_t record = 0;
    };
    static std::uint64_t step(std::uint16_t code) { return (code & kLengthMask) + ((code >> kGapShift) & 3u); }
    std::uint64_t plainRecord(std::uint64_t start, std::uint16_t code) const {
        return start | (static_cast<std::uint64_t>(code & kLengthMask) << kStartBits) | ((code & kLfCode) ? kLf : 0);
    }
    void settle(std::uint64_t nextStart);  // codes the pending line, now that its step is known

    std::vector<std::uint16_t> codes_;
    std::vector<Block> blocks_;
    std::vector<Other> others_;
    std::size_t count_ = 0;
    bool pending_ = false;
    std::uint64_t pendingRecord_ = 0, pendingStart_ = 0;
};

template <class F>
void LoadedIndex::forEach(F&& f) const {
    std::uint64_t start = blocks_.empty() ? 0 : blocks_[0].start;
    std::size_t other = 0;
    for (std::size_t i = 0; i < count_; ++i) {
        const std::uint16_t code = codes_[i];
        if ((code & kLengthMask) == kOther) {
            f(others_[other].record);
            start += others_[other++].step;
        } else {
            f(plainRecord(start, code));
            start += step(code);
        }
    }
}

}  // namespace vantrel::editor
