// The document's answers to outside readers of the text: offsets into the joined text and copies of its lines.
#include <algorithm>
#include <cstring>

#include "editor/document.h"

namespace vantrel::editor {

std::size_t Document::copyText(char* out, std::size_t capacity) const {
    if (capacity == 0) return 0;
    const std::size_t n = store_.copyJoined(out, capacity - 1);
    out[n] = '\0';
    return n;
}

std::size_t Document::offsetOfLine(std::size_t line) const {
    if (line > store_.lineCount() || (line == store_.lineCount() && line != 0)) return SIZE_MAX;
    std::size_t at = 0;
    for (std::size_t i = 0; i < line; ++i) at += store_.lineSize(i) + (store_.lfAfter(i) ? 1 : 2);
    return at;
}

std::size_t Document::lineOfOffset(std::size_t index) const {
    std::size_t at = 0;
    for (std::size_t i = 0; i < store_.lineCount(); ++i) {
        at += store_.lineSize(i) + (store_.lfAfter(i) ? 1 : 2);
        if (index < at) return i;
    }
    return store_.lineCount() ? store_.lineCount() - 1 : 0;
}

std::size_t Document::copyLine(std::size_t line, char* out, std::size_t capacity) const {
    if (line >= store_.lineCount()) return 0;
    std::size_t n = 0;
    // The line's stored form a piece at a time, as far as the buffer goes.
    store_.forEachPiece(line, [&](std::string_view piece) {
        const std::size_t k = std::min(capacity - n, piece.size());
        std::memcpy(out + n, piece.data(), k);
        n += k;
    });
    return n;
}

}  // namespace vantrel::editor
