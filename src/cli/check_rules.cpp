// Which words of a definition or a script name files: a definition's as the game's reader finds
// them, and the module paths in a script's string literals.
#include <algorithm>
#include <string>

#include "cli/check.h"
#include "game/game_loader.h"
#include "game/references.h"
#include "text/byte_search.h"

namespace vantrel::cli {

namespace {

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

}  // namespace

void eachDefinitionReference(std::string_view text, const ReferenceSink& sink) {
    // The text read alone as the game reads a definition, its references told as they are checked.
    game::MemoryTree tree;
    tree.put("M.rte/Definition.ini", std::string(text));
    game::GameLoader loader(tree);
    Reference one;
    loader.onReference = [&](const std::string&, std::size_t line, std::string_view key, std::string_view value,
                             std::size_t frames) {
        one.line = line, one.key.assign(key), one.value.assign(value), one.frames = frames;
        sink(one);
    };
    loader.readAlone("M.rte/Definition.ini");
}

std::vector<Reference> definitionReferences(std::string_view text) {
    std::vector<Reference> refs;
    eachDefinitionReference(text, [&refs](const Reference& r) { refs.push_back(r); });
    std::stable_sort(refs.begin(), refs.end(), [](const Reference& a, const Reference& b) { return a.line < b.line; });
    return refs;
}

std::vector<Reference> scriptReferences(std::string_view t) {
    std::vector<Reference> refs;
    auto literal = [&refs](std::string_view s, std::size_t line) {
        // A name with "?", "*" or "%" is a pattern or a template (package.path, string.format).
        if (game::isModulePath(s) && game::hasExtension(s) && s.find_first_of("?*%\n") == std::string_view::npos)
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
