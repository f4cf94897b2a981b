// The move's plan: names, the mark, the verdict on a target, and the reference rule.
#include "game/move_plan.h"

#include "game/after_move.h"
#include "game/categories.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <map>

namespace vantrel::game {

namespace {

// Works out what a module's move needs to know, opening no file itself: the names it uses, the
// mark that records what was written, the verdict on an existing target, and the rewritten text.
// moveNames() sets the search, replacement and keep strings that ReferenceRewrite and
// includeLines() go by. writeMark() and readMark() are two ends of one format and have to change
// together; judgeTarget() and changedSinceMove() compare a mark with the entries of a folder. The
// two text scanners take a text in pieces and hold back an unfinished line until its rest comes.
std::string hex(std::uint64_t v) {
    char b[17];
    std::snprintf(b, sizeof b, "%016llx", static_cast<unsigned long long>(v));
    return b;
}

std::uint64_t printOf(std::string_view s) {
    Fingerprint f;
    f.feed(s);
    return f.value();
}

// What may stand just before a path. A letter or a slash is not among them, so "Foo.rte/" is not
// matched inside "MyFoo.rte/a.png" or "Data/Foo.rte/a.png".
bool startsPath(char c) {
    return c == '=' || c == ' ' || c == '\t' || c == '"' || c == '\'' || c == '\n' || c == '\r' || c == ',' ||
           c == ';' || c == '(' || c == '[' || c == '{';
}

}  // namespace

// Works on the text alone and follows no link: "a//b/../c/." becomes "a/c", "a/.." becomes ".",
// "/../x" becomes "/x", and "../../x" stays, as there is nothing before it to take away.
std::string normalPath(const std::string& path) {
    const bool absolute = !path.empty() && path.front() == '/';
    std::vector<std::string> parts;
    for (std::size_t p = 0; p <= path.size();) {
        std::size_t e = path.find('/', p);
        if (e == std::string::npos) e = path.size();
        const std::string part = path.substr(p, e - p);
        p = e + 1;
        if (part.empty() || part == ".") continue;
        if (part == ".." && !parts.empty() && parts.back() != "..") {
            parts.pop_back();
            continue;
        }
        if (part == ".." && absolute) continue;
        parts.push_back(part);
    }
    std::string out = absolute ? "/" : "";
    for (std::size_t k = 0; k < parts.size(); ++k) out += (k ? "/" : "") + parts[k];
    return out.empty() ? "." : out;
}

std::string joinPath(const std::string& a, const std::string& b) {
    if (a.empty() || a == ".") return b;
    return a.back() == '/' ? a + b : a + "/" + b;
}

std::string fromGame(const MoveNames& n, const std::string& path) {
    if (n.game == ".") return path;
    // The slash belongs to the prefix, or "/game2/x" would be taken as lying in "/game".
    const std::string prefix = n.game.back() == '/' ? n.game : n.game + "/";
    return path.rfind(prefix, 0) == 0 ? path.substr(prefix.size()) : path;
}

MoveNames moveNames(const std::string& game, Category category, const std::string& module,
                    const std::optional<std::string>& index) {
    MoveNames n;
    const CategoryInfo& c = categoryInfo(category);
    n.game = normalPath(game.empty() ? "." : game);
    n.module = module;
    n.source = joinPath(n.game, module);
    n.categoryFolder = joinPath(joinPath(n.game, std::string(kMainModule)), std::string(c.folder));
    n.target = joinPath(n.categoryFolder, module);
    // Named by a fingerprint of the module's name: as short for a name of 255 bytes as for one of 5,
    // and one of its own for each module. What is in it is told by its mark, not by its name.
    const std::string id = hex(printOf(module));
    n.temp = joinPath(n.categoryFolder, ".vantrel-move-" + id);
    n.removal = joinPath(n.game, ".vantrel-removed-" + id);
    n.index = index ? normalPath(*index) : joinPath(n.game, std::string(c.index));
    n.search = module + "/";
    n.keep = std::string(c.targetRoot);
    n.replacement = n.keep + n.search;
    return n;
}

bool rewrittenFile(std::string_view name) {
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || name.size() - dot != 4) return false;
    std::string ext(name.substr(dot));
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext == ".ini" || ext == ".lua";
}

// One line a file or folder: "F size modified print copySize rel" / "D rel"; the name last, as it may hold blanks.
std::string writeMark(const MoveMark& m) {
    std::string s = "vantrel move mark 1\nmodule " + m.module + "\n" + (m.complete ? "complete\n" : "building\n");
    for (const MarkedFile& e : m.entries) {
        if (e.folder) {
            s += "D " + e.rel + "\n";
            continue;
        }
        s += "F " + std::to_string(e.sourceSize) + " " + std::to_string(e.sourceModified) + " " +
             hex(e.sourcePrint) + " " + std::to_string(e.copySize) + " " + e.rel + "\n";
    }
    return s;
}

// All or nothing: one line that does not parse gives no mark at all, not a shorter one.
std::optional<MoveMark> readMark(std::string_view bytes) {
    std::vector<std::string> lines;
    for (std::size_t p = 0; p < bytes.size();) {
        std::size_t e = bytes.find('\n', p);
        if (e == std::string_view::npos) return std::nullopt;  // cut short: no mark
        lines.emplace_back(bytes.substr(p, e - p));
        p = e + 1;
    }
    if (lines.size() < 3 || lines[0] != "vantrel move mark 1" || lines[1].rfind("module ", 0) != 0) return std::nullopt;
    if (lines[2] != "complete" && lines[2] != "building") return std::nullopt;
    MoveMark m;
    m.module = lines[1].substr(7);
    m.complete = lines[2] == "complete";
    for (std::size_t k = 3; k < lines.size(); ++k) {
        const std::string& l = lines[k];
        MarkedFile e;
        if (l.rfind("D ", 0) == 0) {
            e.folder = true;
            e.rel = l.substr(2);
        } else {
            unsigned long long size = 0, print = 0, copy = 0;
            long long modified = 0;
            int used = 0;
            // %n is not counted in the result, so 4 is a full match, and `used` is where the name
            // begins: in "F 1 2 3 4 a b.ini" it is 10, and the name "a b.ini" keeps its inner
            // blank. It stays 0 when the scan stops before it.
            if (std::sscanf(l.c_str(), "F %llu %lld %llx %llu %n", &size, &modified, &print, &copy, &used) != 4 ||
                used == 0)
                return std::nullopt;
            e.sourceSize = size, e.sourceModified = modified, e.sourcePrint = print, e.copySize = copy;
            e.rel = l.substr(static_cast<std::size_t>(used));
        }
        if (e.rel.empty()) return std::nullopt;
        m.entries.push_back(std::move(e));
    }
    return m;
}

// A mark that is absent, still "building" or of another module ends it at once. `differs` is
// filled just when the entries disagree, so it has to be empty beforehand to tell the two cases
// apart.
TargetVerdict judgeTarget(const std::optional<MoveMark>& mark, const std::string& module,
                          const std::vector<ModuleEntry>& target, bool sourceThere, bool indexHasLines,
                          std::string* differs) {
    if (!mark || !mark->complete || mark->module != module) return TargetVerdict::NotOurs;
    // Exactly what the move wrote: the same names, each of the same kind and size; nothing more.
    auto other = [&](const std::string& rel) {
        if (differs) *differs = rel;
        return TargetVerdict::NotOurs;
    };
    std::map<std::string, const MarkedFile*> wrote;
    for (const MarkedFile& e : mark->entries) wrote[e.rel] = &e;
    for (const ModuleEntry& t : target) {
        auto w = wrote.find(t.rel);
        if (w == wrote.end() || w->second->folder != t.folder) return other(t.rel);
        // Compared with copySize, not sourceSize: rewriting a path can change the length of a
        // file.
        if (!t.folder && w->second->copySize != t.size) return other(t.rel);
    }
    // Each target entry was found in the mark by now, so a longer mark means that something the
    // move wrote is gone from the target.
    if (mark->entries.size() != target.size()) {
        for (const MarkedFile& e : mark->entries)
            if (std::none_of(target.begin(), target.end(), [&](const ModuleEntry& t) { return t.rel == e.rel; }))
                return other(e.rel);
        return other({});
    }
    if (indexHasLines) return TargetVerdict::AlreadyMoved;
    return sourceThere ? TargetVerdict::Finish : TargetVerdict::LinesMissing;
}

// Gives the first source entry that differs, or an empty string. An entry the mark holds but the
// source no longer has is not reported.
std::string changedSinceMove(const MoveMark& mark, const std::vector<ModuleEntry>& source,
                             const std::vector<std::uint64_t>& sourcePrints,
                             const std::function<bool(const std::string& rel)>& sameBytes) {
    std::map<std::string, const MarkedFile*> wrote;
    for (const MarkedFile& e : mark.entries) wrote[e.rel] = &e;
    for (std::size_t k = 0; k < source.size(); ++k) {
        const ModuleEntry& s = source[k];
        auto w = wrote.find(s.rel);
        if (w == wrote.end() || w->second->folder != s.folder) return s.rel;  // new since the move
        if (s.folder) continue;
        const MarkedFile& m = *w->second;
        if (s.rewrite) {
            // A rewritten file may differ from its copy by intent, so it is held against the size
            // and fingerprint its source had at the move. sourcePrints runs parallel to source,
            // and a missing print counts as a change.
            if (s.size != m.sourceSize || k >= sourcePrints.size() || sourcePrints[k] != m.sourcePrint) return s.rel;
        } else if (!sameBytes(s.rel)) {
            return s.rel;
        }
    }
    return {};
}

// Only whole lines are rewritten, as a name may be cut between pieces: "= Foo.r" gives nothing
// out, and "te/a.png" with its line break then completes the line. A text without a line break is
// held whole until finish().
void ReferenceRewrite::feed(std::string_view piece, std::string& out) {
    carry_.append(piece);
    const std::size_t cut = carry_.find_last_of('\n');
    if (cut == std::string::npos) return;
    rewrite(std::string_view(carry_).substr(0, cut + 1), out);
    carry_.erase(0, cut + 1);
}

void ReferenceRewrite::finish(std::string& out) {
    rewrite(carry_, out);
    carry_.clear();
}

void ReferenceRewrite::rewrite(std::string_view original, std::string& out) {
    // A preset of the module is named by its module's name, not a path: it becomes the main module's.
    std::string_view text = original;
    if (!search_.empty() && rewritePresetNames(original, std::string_view(search_).substr(0, search_.size() - 1),
                                               kMainModule, presets_))
        text = presets_;
    // `from` is the first byte not yet written out. With search "Foo.rte/" and replacement
    // "K/Foo.rte/", "= Foo.rte/a" matches at p = 2: "= " goes out, then the replacement, from
    // becomes 10, and "a" follows after the loop.
    std::size_t from = 0;
    for (std::size_t p = text.find(search_); p != std::string_view::npos; p = text.find(search_, p + 1)) {
        if (p > 0 && !startsPath(text[p - 1])) continue;
        // A path already under the target root is left alone, so it does not get the root a second
        // time.
        if (p >= keep_.size() && text.compare(p - keep_.size(), keep_.size(), keep_) == 0) continue;
        out.append(text.substr(from, p - from));
        out += replacement_;
        from = p + search_.size();
        ++count_;
    }
    out.append(text.substr(from));
}

std::string rewriteReferences(std::string_view text, const MoveNames& n) {
    ReferenceRewrite r(n.search, n.replacement, n.keep);
    std::string out;
    out.reserve(text.size() + text.size() / 4);  // a big text grown by doubling would be held about twice
    r.whole(text, out);
    return out;
}

ModuleNameScan::ModuleNameScan(const std::string& module, std::string label)
    : dq_("\"" + module + "\""), sq_("'" + module + "'"), label_(std::move(label)) {}

// An empty piece means the end of the text and scans what was held back, even without a line
// break; fed in the middle it would cut a line. A second one finds nothing left and adds nothing.
void ModuleNameScan::feed(std::string_view piece) {
    carry_.append(piece);
    const std::size_t cut = piece.empty() ? carry_.size() : carry_.find_last_of('\n');
    if (cut == std::string::npos) return;
    const std::string_view text = std::string_view(carry_).substr(0, std::min(cut + 1, carry_.size()));
    std::size_t counted = 0;
    std::vector<std::size_t> at;
    for (const std::string* s : {&dq_, &sq_})
        for (std::size_t p = text.find(*s); p != std::string_view::npos; p = text.find(*s, p + 1)) at.push_back(p);
    // The two quote styles were searched one after the other; in order of place, each line break
    // is counted once on the way: for matches at 40 and 90, the second adds just those between
    // them.
    std::sort(at.begin(), at.end());
    for (std::size_t p : at) {
        line_ += static_cast<std::size_t>(std::count(text.begin() + counted, text.begin() + p, '\n'));
        counted = p;
        // Both quoted forms have the same length, so dq_.size() fits either.
        found.push_back(label_ + ":" + std::to_string(line_) + ": " + std::string(text.substr(p, dq_.size())) +
                        " names the module alone, not a path in it; left as it is");
    }
    line_ += static_cast<std::size_t>(std::count(text.begin() + counted, text.end(), '\n'));
    carry_.erase(0, text.size());
}

std::vector<std::string> includeLines(const std::vector<std::string>& values, const MoveNames& n, bool hasIndexFile) {
    std::vector<std::string> lines;
    const std::string own = n.replacement + "index.ini";
    for (const std::string& v : values) {
        const std::string rewritten = rewriteReferences(v, n);
        std::string lower = rewritten;
        for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        std::string ownLower = own;
        for (char& c : ownLower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (hasIndexFile && lower == ownLower) continue;  // never the module's own index
        const std::string line = "IncludeFile = " + rewritten;
        // Repeats are dropped by exact spelling, though the module's own index is recognised in
        // any letter case.
        if (std::find(lines.begin(), lines.end(), line) == lines.end()) lines.push_back(line);
    }
    return lines;
}

}  // namespace vantrel::game
