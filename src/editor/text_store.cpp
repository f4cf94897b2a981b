// The text store's index, its edits and the two conversions between a whole text and lines.
#include "editor/text_store.h"

#include <algorithm>

namespace vantrel::editor {

std::vector<std::string> textToLines(std::string_view text) {
    std::vector<std::string> lines;
    cutIntoLines(text.data(), text.size(),
                 [&](std::size_t s, std::size_t n) { lines.emplace_back(text.substr(s, n)); });
    return lines;
}

std::string linesToText(const std::vector<std::string>& lines) {
    std::size_t total = 0;
    for (const auto& l : lines) total += l.size() + 2;
    std::string out;
    out.reserve(total);
    for (const auto& l : lines) {
        out += l;
        out += "\r\n";
    }
    return out;
}

std::string expandTabs(std::string_view line) {
    std::string out;
    out.reserve(line.size());
    for (char c : line) {
        if (c == '\t')
            out.append(kTabWidth - out.size() % kTabWidth, ' ');
        else
            out += c;
    }
    return out;
}

std::size_t cellOfByte(std::string_view line, std::size_t byte) {
    byte = std::min(byte, line.size());
    std::size_t col = 0, b = 0;
    while (b < byte) {
        // Skip to the next TAB in one go: long lines without TABs cost a memchr.
        const void* t = std::memchr(line.data() + b, '\t', byte - b);
        std::size_t tab = t ? static_cast<std::size_t>(static_cast<const char*>(t) - line.data()) : byte;
        col += tab - b;
        b = tab;
        if (b < byte) {
            col += kTabWidth - col % kTabWidth;
            ++b;
        }
    }
    return col;
}

std::size_t cellWidth(std::string_view line) { return cellOfByte(line, line.size()); }

std::size_t byteOfCell(std::string_view line, std::size_t col) {
    if (!std::memchr(line.data(), '\t', line.size())) return std::min(col, line.size());
    std::size_t c = 0;
    for (std::size_t b = 0; b < line.size(); ++b) {
        std::size_t next = line[b] == '\t' ? c + kTabWidth - c % kTabWidth : c + 1;
        if (col < next) return b;
        c = next;
    }
    return line.size();
}

void TextStore::clear() {
    buffer_.clear();
    buffer_.shrink_to_fit();
    recs_.clear();
    recs_.shrink_to_fit();
    apart_.clear();
    freeApart_.clear();
    count_ = gapStart_ = gapLength_ = 0;
    pristine_ = true;
    widest_ = 0;
}

void TextStore::load(std::string bytes) {
    clear();
    buffer_ = std::move(bytes);
    const char* p = buffer_.data();
    const std::size_t n = buffer_.size();
    // Count the breaks first so that the index is allocated once at its final size (a doubling
    // vector would hold up to twice the records at its peak).
    std::size_t breaks = 0;
    for (const char* q = p; (q = static_cast<const char*>(std::memchr(q, '\r', p + n - q))); ++q) ++breaks;
    std::size_t capacity = breaks + 1;
    std::size_t slack = capacity / 64 + 16;
    recs_.resize(capacity + slack);
    std::uint64_t* out = recs_.data();
    std::size_t longest = 0, longestStart = 0;
    pristine_ = cutIntoLines(p, n, [&](std::size_t s, std::size_t len) {
        *out++ = sliceRecord(s, len);
        if (len > longest) longest = len, longestStart = s;
    });
    count_ = static_cast<std::size_t>(out - recs_.data());
    gapStart_ = count_;
    gapLength_ = recs_.size() - count_;
    widest_ = cellWidth(std::string_view(p + longestStart, longest));
}

std::uint64_t TextStore::sliceRecord(std::uint64_t start, std::uint64_t length) {
    if (start <= kMaxStart && length <= kMaxLength) return start | (length << kStartBits);
    std::uint32_t a = newApart();
    apart_[a].start = start;
    apart_[a].length = length;
    return kApart | a;
}

std::uint32_t TextStore::newApart() {
    std::uint32_t a;
    if (!freeApart_.empty()) {
        a = freeApart_.back();
        freeApart_.pop_back();
    } else {
        a = static_cast<std::uint32_t>(apart_.size());
        apart_.emplace_back();
    }
    Apart& e = apart_[a];
    e.text.clear();
    e.owned = false;
    e.start = e.length = 0;
    e.serial = ++serial_;
    return a;
}

void TextStore::release(std::uint64_t r) {
    if (!(r & kApart)) return;
    auto a = static_cast<std::uint32_t>(r & 0xffffffffu);
    std::string().swap(apart_[a].text);
    freeApart_.push_back(a);
}

std::string_view TextStore::line(std::size_t i) const {
    std::uint64_t r = rec(i);
    if (!(r & kApart)) return std::string_view(buffer_.data() + (r & kMaxStart), r >> kStartBits);
    const Apart& e = apart_[r & 0xffffffffu];
    if (e.owned) return e.text;
    return std::string_view(buffer_.data() + e.start, e.length);
}

std::uint64_t TextStore::lineKey(std::size_t i) const {
    std::uint64_t r = rec(i);
    if (!(r & kApart)) return r;
    return kApart | (static_cast<std::uint64_t>(apart_[r & 0xffffffffu].serial) << 32) | (r & 0xffffffffu);
}

void TextStore::setLine(std::size_t i, std::string text) {
    pristine_ = false;
    widest_ = std::max(widest_, cellWidth(text));
    std::uint64_t& r = rec(i);
    std::uint32_t a;
    if (r & kApart) {
        a = static_cast<std::uint32_t>(r & 0xffffffffu);
        apart_[a].serial = ++serial_;
    } else {
        a = newApart();
        r = kApart | a;
    }
    apart_[a].text = std::move(text);
    apart_[a].owned = true;
}

void TextStore::moveGap(std::size_t pos) {
    std::uint64_t* d = recs_.data();
    if (pos < gapStart_)
        std::memmove(d + pos + gapLength_, d + pos, (gapStart_ - pos) * sizeof *d);
    else if (pos > gapStart_)
        std::memmove(d + gapStart_, d + gapStart_ + gapLength_, (pos - gapStart_) * sizeof *d);
    gapStart_ = pos;
}

void TextStore::growGap(std::size_t need) {
    if (gapLength_ >= need) return;
    std::size_t extra = std::max(need, count_ / 16 + 64);
    std::vector<std::uint64_t> bigger(recs_.size() + extra);
    std::copy(recs_.begin(), recs_.begin() + static_cast<std::ptrdiff_t>(gapStart_), bigger.begin());
    std::size_t after = count_ - gapStart_;
    std::copy(recs_.end() - static_cast<std::ptrdiff_t>(after), recs_.end(),
              bigger.end() - static_cast<std::ptrdiff_t>(after));
    recs_.swap(bigger);
    gapLength_ += extra;
}

void TextStore::replaceLines(std::size_t first, std::size_t count, const std::vector<std::string>& lines) {
    pristine_ = false;
    count = std::min(count, count_ - std::min(first, count_));
    // Lines that only change their text keep their records where they are: typing in the
    // middle of a long text never moves the gap.
    std::size_t same = std::min(count, lines.size());
    for (std::size_t k = 0; k < same; ++k) setLine(first + k, lines[k]);
    if (count == lines.size()) return;
    std::size_t at = first + same;
    moveGap(at);
    if (count > same) {
        for (std::size_t k = same; k < count; ++k) release(recs_[gapStart_ + gapLength_ + (k - same)]);
        gapLength_ += count - same;
        count_ -= count - same;
        return;
    }
    std::size_t add = lines.size() - same;
    growGap(add);
    for (std::size_t k = 0; k < add; ++k) {
        std::uint32_t a = newApart();
        apart_[a].text = lines[same + k];
        apart_[a].owned = true;
        widest_ = std::max(widest_, cellWidth(lines[same + k]));
        recs_[gapStart_++] = kApart | a;
        --gapLength_;
        ++count_;
    }
}

std::string TextStore::join() const {
    if (pristine_) return buffer_;
    std::size_t total = 2 * count_;
    for (std::size_t i = 0; i < count_; ++i) total += line(i).size();
    std::string out;
    out.resize(total);
    char* w = out.data();
    for (std::size_t i = 0; i < count_; ++i) {
        std::string_view l = line(i);
        std::memcpy(w, l.data(), l.size());
        w += l.size();
        *w++ = '\r';
        *w++ = '\n';
    }
    return out;
}

std::size_t TextStore::joinedSize() const {
    if (pristine_) return buffer_.size();
    std::size_t total = 2 * count_;
    for (std::size_t i = 0; i < count_; ++i) total += line(i).size();
    return total;
}

std::size_t TextStore::copyJoined(char* out, std::size_t max) const {
    if (pristine_) {
        const std::size_t n = std::min(max, buffer_.size());
        std::memcpy(out, buffer_.data(), n);
        return n;
    }
    std::size_t done = 0;
    for (std::size_t i = 0; i < count_ && done < max; ++i) {
        std::string_view l = line(i);
        const std::size_t n = std::min(max - done, l.size());
        std::memcpy(out + done, l.data(), n);
        done += n;
        for (char c : {'\r', '\n'})
            if (done < max) out[done++] = c;
    }
    return done;
}

}  // namespace vantrel::editor
