// A text made mostly of another text's bytes: runs that refer to kept bytes, a few bytes of its own,
// and one insert repeated where it goes. A rewrite of a huge text that changes little of it costs a
// few bytes per change instead of a second copy of the text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "text/text_source.h"

namespace vantrel {

class SpliceText final : public TextSource {
public:
    std::size_t size() const override { return size_; }
    bool forEachChunk(const ChunkVisitor& f) const override;
    bool stable() const override { return true; }

    // What the text holds of its own besides the kept bytes it refers to (its runs, its bytes and
    // the insert), for looking at its cost.
    std::size_t ownBytes() const;

private:
    friend class SpliceWriter;
    // `size` bytes at data (kept or own), then the insert `inserts` times.
    struct Run {
        const char* data;
        std::uint32_t size;
        std::uint32_t inserts;
    };

    std::shared_ptr<const void> owner_;  // keeps the kept bytes that runs refer to
    std::string insert_;
    std::vector<std::string> own_;  // blocks that never grow past their capacity, so runs may point into them
    std::vector<Run> runs_;
    std::size_t size_ = 0;
};

// Builds a SpliceText in one pass. Bytes appended that lie in the kept bytes are referred to when
// the run is long enough to be worth a record; others are copied. The insert must be the same text
// at every appendInsert.
class SpliceWriter final : public TextSink {
public:
    static constexpr std::size_t kMinKept = 24;  // a shorter run is copied: its record would cost about as much
    static constexpr std::size_t kOwnBlock = std::size_t{1} << 20;

    explicit SpliceWriter(TextSource::KeptBytes kept, std::size_t minKept = kMinKept);

    void append(std::string_view s) override;
    void appendInsert(std::string_view insert) override;
    std::size_t size() const { return text_->size_; }
    std::shared_ptr<const SpliceText> take() &&;

private:
    void refer(std::string_view s);
    void copy(std::string_view s);
    // Adds n bytes at data to the last run when they follow it and it has no inserts yet.
    void run(const char* data, std::size_t n, bool own);

    TextSource::KeptBytes kept_;
    std::size_t minKept_;
    std::shared_ptr<SpliceText> text_;
    bool lastOwn_ = false;  // the last run's bytes are the text's own
    bool usedKept_ = false;
    bool haveInsert_ = false;
};

}  // namespace vantrel
