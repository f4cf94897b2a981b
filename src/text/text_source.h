// Texts read in pieces: a source hands out consecutive pieces whose concatenation is the text, so a
// reader that walks a huge text once never needs it joined into one string.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel {

// Gets each piece in order; false stops the reading.
using ChunkVisitor = std::function<bool(std::string_view piece)>;

class TextSource {
public:
    virtual ~TextSource() = default;
    virtual std::size_t size() const = 0;
    // Calls f with consecutive pieces of the text, in order; false when f stopped the reading.
    virtual bool forEachChunk(const ChunkVisitor& f) const = 0;
    // True when the text can never change and the source owns it, so that copies of a value may share
    // it. A source over another element's live state is not stable: it is read at once, and copying a
    // value that carries it copies the text.
    virtual bool stable() const = 0;
    // The whole text in one string.
    std::string joined() const;

    // Bytes that pieces of this text may point into and that stay as they are while `owner` lives:
    // a reader that keeps what it read may hold owner and refer to such pieces instead of copying
    // them. None by default.
    struct KeptBytes {
        std::shared_ptr<const void> owner;
        std::string_view bytes;
        bool holds(std::string_view piece) const {
            const auto at = reinterpret_cast<std::uintptr_t>(piece.data());
            const auto from = reinterpret_cast<std::uintptr_t>(bytes.data());
            return owner && !piece.empty() && at >= from && at - from <= bytes.size() &&
                   piece.size() <= bytes.size() - (at - from);
        }
    };
    virtual KeptBytes keptBytes() const { return {}; }
};

// Where a text built in one pass goes: bytes, and an insert that is the same text every time (a
// replacement), which a sink may keep only once.
class TextSink {
public:
    virtual ~TextSink() = default;
    virtual void append(std::string_view s) = 0;
    virtual void appendInsert(std::string_view insert) { append(insert); }
};

// A text of its own, kept in blocks as it was built; never changed once made.
class BlockText final : public TextSource {
public:
    explicit BlockText(std::vector<std::string> blocks);
    std::size_t size() const override { return size_; }
    bool forEachChunk(const ChunkVisitor& f) const override;
    bool stable() const override { return true; }

private:
    std::vector<std::string> blocks_;
    std::size_t size_ = 0;
};

// Builds a text of unknown final size in one pass: what is written is never moved again, and at most
// one block is partly empty. Blocks are at most kBlock bytes, or the size expected when it is smaller.
class BlockWriter final : public TextSink {
public:
    static constexpr std::size_t kBlock = std::size_t{4} << 20;

    explicit BlockWriter(std::size_t expected) : expected_(expected) {}

    void append(std::string_view s) override {
        while (!s.empty()) {
            if (blocks_.empty() || blocks_.back().size() == blocks_.back().capacity()) newBlock(s.size());
            std::string& b = blocks_.back();
            const std::size_t n = std::min(s.size(), b.capacity() - b.size());
            b.append(s.data(), n);
            s.remove_prefix(n);
            size_ += n;
        }
    }
    std::size_t size() const { return size_; }
    // The blocks written, in order (none for an empty text).
    std::vector<std::string> take() && { return std::move(blocks_); }

private:
    void newBlock(std::size_t need);

    std::size_t expected_;
    std::size_t size_ = 0;
    std::vector<std::string> blocks_;
};

}  // namespace vantrel
