// Texts in pieces: joining, block texts and the block writer's growth.
#include "text/text_source.h"

#include <algorithm>

namespace vantrel {

std::string TextSource::joined() const {
    std::string out;
    out.reserve(size());
    forEachChunk([&](std::string_view piece) {
        out.append(piece);
        return true;
    });
    return out;
}

BlockText::BlockText(std::vector<std::string> blocks) : blocks_(std::move(blocks)) {
    for (const std::string& b : blocks_) size_ += b.size();
}

bool BlockText::forEachChunk(const ChunkVisitor& f) const {
    for (const std::string& b : blocks_)
        if (!b.empty() && !f(b)) return false;
    return true;
}

void BlockWriter::newBlock(std::size_t need) {
    // What is still expected, or an eighth of the expected size once a growing text has passed it.
    const std::size_t rest = expected_ > size_ ? expected_ - size_ : expected_ / 8;
    const std::size_t capacity = std::min(kBlock, std::max({rest, need, std::size_t{64}}));
    blocks_.emplace_back();
    blocks_.back().reserve(capacity);
}

}  // namespace vantrel
