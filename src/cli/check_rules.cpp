// Which words of a definition or a script name files: the comment rules, sprites and their
// frames, module paths in a script's string literals.
#include <algorithm>
#include <map>
#include <string>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "cli/check.h"
#include "text/byte_search.h"

namespace vantrel::cli {

namespace {

constexpr std::size_t kMostFrames = 9999;  // more is no sprite: such a count is taken as one frame

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

bool alnum(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// "X.rte/...": the first name ends in ".rte" (in any letter case) and more follows it.
bool isModulePath(std::string_view v) {
    std::size_t sep = 0;  // the first separator, looked for by hand: find_first_of is slow here
    while (sep < v.size() && v[sep] != '/' && v[sep] != '\\') ++sep;
    if (sep == v.size()) return false;
    if (sep < 5 || sep + 1 >= v.size()) return false;
    const std::string_view ext = v.substr(sep - 4, 4);
    return ext[0] == '.' && (ext[1] | 0x20) == 'r' && (ext[2] | 0x20) == 't' && (ext[3] | 0x20) == 'e';
}

// The last name ends in an extension: a dot, then one to eight letters or digits.
bool hasExtension(std::string_view v) {
    const std::size_t sep = v.find_last_of("/\\");
    const std::string_view name = sep == std::string_view::npos ? v : v.substr(sep + 1);
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0 || name.size() - dot - 1 == 0 || name.size() - dot - 1 > 8)
        return false;
    return std::all_of(name.begin() + static_cast<std::ptrdiff_t>(dot) + 1, name.end(), alnum);
}

bool namesFile(std::string_view key, std::string_view value) {
    if (key.empty() || value.empty() || key == "CopyOf") return false;  // CopyOf names a preset: "Base.rte/Door A"
    if (key == "FilePath" || key == "IncludeFile" || key == "ScriptPath") return true;
    return isModulePath(value) && hasExtension(value);
}

// The line with its comments taken off; inBlock carries a "/*" comment from line to line. Mostly a
// part of the line itself; only a line with text after a "/* */" comment is pieced together in
// buffer (its room kept from line to line).
std::string_view uncommented(std::string_view line, bool& inBlock, std::string& buffer) {
    bool pieced = false;
    for (std::size_t i = 0; i < line.size();) {
        if (inBlock) {
            const std::size_t close = line.find("*/", i);
            if (close == std::string_view::npos) break;
            inBlock = false, i = close + 2;
            continue;
        }
        std::size_t slash = line.find('/', i);
        while (slash != std::string_view::npos &&
               (slash + 1 >= line.size() || (line[slash + 1] != '/' && line[slash + 1] != '*')))
            slash = line.find('/', slash + 1);
        const std::size_t end = slash == std::string_view::npos ? line.size() : slash;
        if (i == 0 && (end == line.size() || line[end + 1] == '/')) return line.substr(0, end);
        if (!pieced) buffer.clear(), pieced = true;
        buffer.append(line.substr(i, end - i));
        if (end == line.size() || line[end + 1] == '/') break;
        inBlock = true, i = end + 2;
    }
    return pieced ? std::string_view(buffer) : std::string_view();
}

std::size_t frameCount(std::string_view v) {
    if (v.empty() || v.size() > 4 || !std::all_of(v.begin(), v.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return 1;
    const std::size_t n = std::stoul(std::string(v));
    return n == 0 || n > kMostFrames ? 1 : n;
}

// Lines in, references out, in the order of their lines. A sprite is a FilePath right under
// "SpriteFile = ContentFile"; its object's FrameCount (a line at the SpriteFile's depth, before or
// after it) is known only when the object ends, so its reference, and every one after it, waits
// until then.
class DefinitionReader {
public:
    explicit DefinitionReader(const ReferenceSink& sink, bool piece = false) : sink_(sink), piece_(piece) {}

    // A piece read apart went by what came before it: a key of an earlier object was asked for.
    bool leansBack() const { return leansBack_; }
    // A sprite open at the top level would reach into the next piece.
    bool reachesOn() const { return sprites_.count(0) != 0; }

    void line(std::size_t number, std::string_view content) {
        std::size_t tabs = 0, spaces = 0, k = 0;
        for (; k < content.size() && (content[k] == '\t' || content[k] == ' '); ++k)
            (content[k] == '\t' ? tabs : spaces)++;
        const std::string_view rest = trim(content.substr(k));
        if (rest.empty()) return;
        const std::size_t depth = tabs + spaces / 4;
        endObjectsBelow(depth);
        const std::size_t eq = rest.find('=');
        const std::string_view key = trim(rest.substr(0, eq));
        const std::string_view value = eq == std::string_view::npos ? std::string_view() : trim(rest.substr(eq + 1));
        if (keys_.size() < depth + 1) keys_.resize(depth + 1), known_.resize(depth + 1);
        keys_[depth].assign(key), known_[depth] = true;
        if (key == "FrameCount") sprites_[depth].frames = frameCount(value);
        if (!namesFile(key, value)) return;
        if (piece_ && key == "FilePath" && depth > 0 && !known_[depth - 1]) leansBack_ = true;
        const bool sprite = key == "FilePath" && depth > 0 && keys_[depth - 1] == "SpriteFile";
        if (!sprite && sprites_.empty()) {  // nothing waits: out at once, through one reused reference
            one_.line = number, one_.key.assign(key), one_.value.assign(value), one_.frames = 0;
            return sink_(one_);
        }
        Reference r{number, std::string(key), std::string(value), 0};
        if (sprite)
            sprites_[depth - 1].files.push_back(std::move(r));
        else
            waiting_.push_back(std::move(r));
    }

    void finish() { endObject(sprites_.begin(), sprites_.end()); }

private:
    struct Sprite {
        std::size_t frames = 1;
        std::vector<Reference> files;
    };
    using Sprites = std::map<std::size_t, Sprite>;

    // A line at this depth ends every object deeper than it.
    void endObjectsBelow(std::size_t depth) {
        if (!sprites_.empty()) endObject(sprites_.upper_bound(depth), sprites_.end());
    }
    void endObject(Sprites::iterator from, Sprites::iterator to) {
        for (auto it = from; it != to; ++it)
            for (Reference& r : it->second.files) {
                r.frames = it->second.frames;
                waiting_.push_back(std::move(r));
            }
        sprites_.erase(from, to);
        if (!sprites_.empty()) return;
        std::stable_sort(waiting_.begin(), waiting_.end(),
                         [](const Reference& a, const Reference& b) { return a.line < b.line; });
        for (const Reference& r : waiting_) sink_(r);
        waiting_.clear();
    }

    const ReferenceSink& sink_;
    Sprites sprites_;                // by the depth of their SpriteFile and FrameCount lines
    std::vector<std::string> keys_;  // the last key at each depth
    std::vector<bool> known_;        // which of them this reader saw itself
    bool piece_ = false, leansBack_ = false;
    std::vector<Reference> waiting_;  // behind a sprite whose frames are not known yet
    Reference one_;
};

// Lua's long bracket at t[i] ("[[", "[==["): its level, i then past it; -1 when there is none.
int longBracket(std::string_view t, std::size_t& i) {
    std::size_t j = i + 1;
    while (j < t.size() && t[j] == '=') ++j;
    if (j >= t.size() || t[j] != '[') return -1;
    const int level = static_cast<int>(j - i - 1);
    i = j + 1;
    return level;
}

// The long string's text from i to its closing bracket; i then past it, line counted on.
std::string_view longText(std::string_view t, std::size_t& i, int level, std::size_t& line) {
    std::string close(static_cast<std::size_t>(level) + 2, '=');  // "]==]"; built so, GCC 12 misreads "]" + s
    close.front() = close.back() = ']';
    std::size_t end = t.find(close, i);
    if (end == std::string_view::npos) end = t.size();
    const std::string_view text = t.substr(i, end - i);
    line += countByte(text, '\n');
    i = std::min(t.size(), end + close.size());
    return text;
}

char unescaped(char e) { return e == 'n' ? '\n' : e == 't' ? '\t' : e == 'r' ? '\r' : e; }

// Each line of the text with its number (counted on from line) and its comments taken off.
template <typename Each>
void eachUncommentedLine(std::string_view text, std::size_t line, Each each) {
    bool inBlock = false;
    std::string buffer;
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        each(++line, uncommented(text.substr(start, end - start), inBlock, buffer));
        start = end + 1;
    }
}

}  // namespace

void eachDefinitionReference(std::string_view text, const ReferenceSink& sink) {
    DefinitionReader reader(sink);
    eachUncommentedLine(text, 0, [&](std::size_t number, std::string_view content) { reader.line(number, content); });
    reader.finish();
}

// One quick pass over the text, by its comment openers only: a line at the top level that is no
// comment's (its first byte neither blank nor "/", outside a "/* */" comment) ends every object
// before it and with it everything that waits, so a piece may begin there.
namespace {

// The next "//" or "/*" at or after `from`, npos when there is none: a definition's paths hold many slashes, so
// they are looked for sixteen bytes at a time rather than one search each.
std::size_t commentStart(std::string_view t, std::size_t from) {
    std::size_t i = from;
    auto opens = [&](std::size_t k) { return t[k] == '/' && (t[k + 1] == '/' || t[k + 1] == '*'); };
#if defined(__SSE2__)
    const __m128i slash = _mm_set1_epi8('/'), star = _mm_set1_epi8('*');
    for (; i + 17 <= t.size(); i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t.data() + i));
        const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t.data() + i + 1));
        const __m128i hit = _mm_and_si128(_mm_cmpeq_epi8(v, slash),
                                          _mm_or_si128(_mm_cmpeq_epi8(next, slash), _mm_cmpeq_epi8(next, star)));
        if (const int bits = _mm_movemask_epi8(hit)) return i + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(bits)));
    }
#endif
    for (; i + 1 < t.size(); ++i)
        if (opens(i)) return i;
    return std::string_view::npos;
}

}  // namespace

std::vector<DefinitionPiece> definitionPieces(std::string_view text, std::size_t least) {
    std::vector<DefinitionPiece> pieces{{0, 1}};
    std::size_t next = least, counted = 0, line = 1;
    auto startsPiece = [&](std::size_t at) {
        const char c = text[at];
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '/') return false;
        line += countByte(text.substr(counted, at - counted), '\n');
        counted = at;
        pieces.push_back({at, line});
        next = at + least;
        return true;
    };
    for (std::size_t i = 0; i < text.size();) {
        std::size_t slash = commentStart(text, i);
        if (slash == std::string_view::npos) slash = text.size();
        // The lines that begin before this slash are outside any comment.
        for (std::size_t from = std::max(i, next); from < slash;) {
            const std::size_t lf = text.find('\n', from);
            if (lf == std::string_view::npos || lf + 1 > slash || lf + 1 >= text.size()) break;
            from = lf + 1;
            if (from >= next && startsPiece(from)) from = std::max(from, next);
        }
        if (slash + 1 >= text.size()) break;
        if (text[slash + 1] == '/') {  // to the end of the line
            i = text.find('\n', slash);
            if (i == std::string_view::npos) break;
        } else {  // "/*": to the comment's end, over lines
            const std::size_t close = text.find("*/", slash + 2);
            if (close == std::string_view::npos) break;
            i = close + 2;
        }
    }
    return pieces;
}

bool eachPieceReference(std::string_view piece, std::size_t firstLine, bool last, const ReferenceSink& sink) {
    DefinitionReader reader(sink, firstLine > 1);  // the first piece has nothing before it
    eachUncommentedLine(piece, firstLine - 1,
                        [&](std::size_t number, std::string_view content) { reader.line(number, content); });
    const bool apart = !reader.leansBack() && (last || !reader.reachesOn());
    reader.finish();
    return apart;
}

std::vector<Reference> definitionReferences(std::string_view text) {
    std::vector<Reference> refs;
    eachDefinitionReference(text, [&refs](const Reference& r) { refs.push_back(r); });
    return refs;
}

std::vector<Reference> scriptReferences(std::string_view t) {
    std::vector<Reference> refs;
    auto literal = [&refs](std::string_view s, std::size_t line) {
        // A name with "?", "*" or "%" is a pattern or a template (package.path, string.format).
        if (isModulePath(s) && hasExtension(s) && s.find_first_of("?*%\n") == std::string_view::npos)
            refs.push_back({line, "", std::string(s), 0});
    };
    std::size_t line = 1;
    for (std::size_t i = 0; i < t.size();) {
        const char c = t[i];
        if (c == '\n') {
            ++line, ++i;
        } else if (c == '-' && i + 1 < t.size() && t[i + 1] == '-') {
            i += 2;
            const int level = i < t.size() && t[i] == '[' ? longBracket(t, i) : -1;
            if (level >= 0)
                longText(t, i, level, line);
            else
                i = std::min(t.size(), t.find('\n', i));
        } else if (c == '"' || c == '\'') {
            const std::size_t start = line;
            std::string s;
            for (++i; i < t.size() && t[i] != c && t[i] != '\n'; ++i) {
                if (t[i] == '\\' && i + 1 < t.size()) {
                    if (t[++i] == '\n') ++line;
                    s += unescaped(t[i]);
                } else {
                    s += t[i];
                }
            }
            if (i < t.size() && t[i] == c) ++i;
            literal(s, start);
        } else if (c == '[') {
            const int level = longBracket(t, i);
            if (level < 0) {
                ++i;
                continue;
            }
            // A line break right after the opening bracket is no part of the string.
            if (i < t.size() && t[i] == '\r') ++i;
            if (i < t.size() && t[i] == '\n') ++i, ++line;
            const std::size_t start = line;
            literal(longText(t, i, level, line), start);
        } else {
            ++i;
        }
    }
    return refs;
}

}  // namespace vantrel::cli
