// The one comment reader of the game's definitions and indexes.
#include "game/comments.h"

#include <cstring>

namespace vantrel::game {

bool nextLine(std::string_view text, std::size_t& at, std::string_view& line) {
    if (at >= text.size()) return false;
    const char* begin = text.data() + at;
    const std::size_t left = text.size() - at;
    const void* lf = std::memchr(begin, '\n', left);
    std::size_t end = lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - begin) : left;
    // A CR before the LF belongs to it; a CR anywhere else ends the line by itself.
    if (const void* cr = std::memchr(begin, '\r', end)) {
        const std::size_t c = static_cast<std::size_t>(static_cast<const char*>(cr) - begin);
        if (c + 1 < end || !lf) {
            line = std::string_view(begin, c);
            at += c + 1;
            return true;
        }
        line = std::string_view(begin, c);
        at += end + 1;
        return true;
    }
    line = std::string_view(begin, end);
    at += end + (lf ? 1 : 0);
    return true;
}

void CommentReader::skip(std::string_view line, std::size_t& i, std::size_t* tabs) {
    while (i < line.size()) {
        if (inBlock_) {
            const std::size_t close = line.find("*/", i);
            if (close == std::string_view::npos) {
                i = line.size();
                return;
            }
            inBlock_ = false, i = close + 2;
            continue;
        }
        const char c = line[i];
        if (c == '\t' || c == ' ') {
            if (c == '\t' && tabs) ++*tabs;
            ++i;
        } else if (c == '/' && i + 1 < line.size() && line[i + 1] == '/') {
            i = line.size();
        } else if (c == '/' && i + 1 < line.size() && line[i + 1] == '*') {
            inBlock_ = true, i += 2;
        } else {
            return;
        }
    }
}

std::size_t CommentReader::runEnd(std::string_view line, std::size_t i) {
    for (; i < line.size(); ++i) {
        const char c = line[i];
        if (c == '/' && i + 1 < line.size() && line[i + 1] == '/') return i;
        if (c == '\t') {
            std::size_t j = i + 1;
            while (j < line.size() && (line[j] == '\t' || line[j] == ' ')) ++j;
            if (j + 1 < line.size() && line[j] == '/' && line[j + 1] == '*') return i;
        }
    }
    return line.size();
}

namespace {

std::size_t trimmedEnd(std::string_view s, std::size_t from, std::size_t end) {
    while (end > from && (s[end - 1] == ' ' || s[end - 1] == '\t')) --end;
    return end;
}

}  // namespace

CommentReader::Content CommentReader::line(std::string_view line) {
    Content c;
    std::size_t i = 0;
    skip(line, i, &c.tabs);
    if (i >= line.size()) return c;
    const std::size_t start = i;
    std::size_t end = runEnd(line, i);
    const std::size_t eq = line.substr(start, end - start).find('=');
    if (eq != std::string_view::npos) {
        // After "=" blanks are skipped, and a "/*" there opens a comment.
        std::size_t v = start + eq + 1;
        skip(line, v, nullptr);
        if (inBlock_ || v >= line.size()) {
            end = start + eq + 1;
            c.valueAt = eq + 1;
        } else {
            end = runEnd(line, v);
            c.valueAt = v - start;
        }
        c.equals = eq;
    }
    // What follows a value ended by a TAB: blanks and comments.
    if (end < line.size() && line[end] == '\t') {
        std::size_t rest = end;
        skip(line, rest, nullptr);
    }
    end = trimmedEnd(line, start, end);
    c.text = line.substr(start, end - start);
    if (c.valueAt > c.text.size()) c.valueAt = c.text.size();
    return c;
}

}  // namespace vantrel::game
