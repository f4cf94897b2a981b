// The reference rules and the look-up of names on the tree.
#include "game/references.h"

#include <algorithm>

namespace vantrel::game {

namespace {

// Decides whether a property's value names a file and finds that file in the game folder's tree.
// The text rules work on the value alone; FileLookup then walks the path name by name through
// folder listings, preferring an exact name to one that differs in letter case. Listings and
// answers are both cached for the object's life, so later changes on disk go unnoticed.
// pathProblem() runs before any walk, and a value it rejects is answered as not found.
bool alnum(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// ASCII letters only, whatever the locale: bytes of UTF-8 names pass unchanged.
char folded(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Only s is folded, so tail must be given in lower case.
bool endsFolded(std::string_view s, std::string_view tail) {
    if (s.size() < tail.size()) return false;
    for (std::size_t k = 0; k < tail.size(); ++k)
        if (folded(s[s.size() - tail.size() + k]) != tail[k]) return false;
    return true;
}

}  // namespace

std::string foldedCase(std::string_view s) {
    std::string f(s);
    for (char& c : f) c = folded(c);
    return f;
}

bool isModulePath(std::string_view v) {
    std::size_t sep = 0;
    while (sep < v.size() && v[sep] != '/' && v[sep] != '\\') ++sep;
    if (sep == v.size() || sep < 5 || sep + 1 >= v.size()) return false;
    return endsFolded(v.substr(0, sep), ".rte");
}

bool hasExtension(std::string_view v) {
    const std::size_t sep = v.find_last_of("/\\");
    const std::string_view name = sep == std::string_view::npos ? v : v.substr(sep + 1);
    const std::size_t dot = name.rfind('.');
    // A dot at the start of the name is no extension (".png"), nor is one with nothing after it
    // ("a.").
    if (dot == std::string_view::npos || dot == 0 || name.size() - dot - 1 == 0 || name.size() - dot - 1 > 8)
        return false;
    return std::all_of(name.begin() + static_cast<std::ptrdiff_t>(dot) + 1, name.end(), alnum);
}

bool namesFile(std::string_view key, std::string_view value) {
    if (key.empty() || value.empty() || key == "CopyOf") return false;
    if (key == "FilePath" || key == "IncludeFile" || key == "ScriptPath") return true;
    return isModulePath(value) && hasExtension(value);
}

// The first problem met is the one told, so the whole-value checks come before the walk over the
// names.
std::string pathProblem(std::string_view v) {
    if (v.find('\\') != std::string_view::npos) return "the game takes no \\ in a path";
    if (!v.empty() && v.front() == '/') return "the game takes no path from the root";
    if (!v.empty() && v.back() == '/') return "names a folder, not a file";
    for (std::size_t start = 0; start <= v.size();) {
        std::size_t end = v.find('/', start);
        if (end == std::string_view::npos) end = v.size();
        const std::string_view name = v.substr(start, end - start);
        // The trailing and leading / are already ruled out, so an empty name comes from // or from
        // an empty value.
        if (name.empty()) return "the game takes no // in a path";
        if (name == "." || name == "..") return "the game takes no ./ or ../ in a path";
        start = end + 1;
    }
    if (!hasExtension(v)) return "no file extension: the game cannot load it";
    return {};
}

// Frame 7 of "M.rte/Arm.png" is "M.rte/Arm007.png"; 1000 and above keep all their digits.
std::string frameName(std::string_view value, std::size_t k) {
    const std::size_t sep = value.find_last_of('/');
    std::size_t dot = value.rfind('.');
    // A dot before the last / belongs to a folder: "M.rte/Arm" has no extension and the number
    // goes at its end.
    if (dot == std::string_view::npos || (sep != std::string_view::npos && dot < sep)) dot = value.size();
    std::string digits = std::to_string(k);
    if (digits.size() < 3) digits.insert(0, 3 - digits.size(), '0');
    std::string out(value.substr(0, dot));
    out += digits;
    out += value.substr(dot);
    return out;
}

// Leading zeros are taken ("0012" is 12), but the length is checked first, so "00012" gives 0. The
// four-digit limit also keeps the sum from overflowing.
std::size_t countValue(std::string_view v) {
    constexpr std::size_t kMost = 9999;  // more is no sprite the game would load: taken as no count
    if (v.empty() || v.size() > 4 || !std::all_of(v.begin(), v.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return 0;
    std::size_t n = 0;
    for (const char c : v) n = n * 10 + static_cast<std::size_t>(c - '0');
    return n > kMost ? 0 : n;
}

// Results come in the group's order with lower-case extensions: "a.OGG" gives "a.wav", then
// "a.flac".
std::vector<std::string> alternatives(std::string_view path) {
    static const std::vector<std::vector<std::string_view>> groups = {{".png", ".bmp"}, {".wav", ".ogg", ".flac"}};
    const std::size_t dot = path.rfind('.');
    if (dot == std::string_view::npos) return {};
    const std::string ext = foldedCase(path.substr(dot));
    for (const auto& g : groups) {
        if (std::find(g.begin(), g.end(), ext) == g.end()) continue;
        std::vector<std::string> out;
        for (const std::string_view e : g)
            if (e != ext) out.push_back(std::string(path.substr(0, dot)) + std::string(e));
        return out;
    }
    return {};
}

// A failed listing is kept too, with listed false, and not tried again. References into an
// unordered_map outlive rehashing, so a returned Folder stays valid while others are added.
const FileLookup::Folder& FileLookup::folder(const std::string& path) {
    auto [it, fresh] = folders_.try_emplace(path);
    if (!fresh) return it->second;
    std::vector<TreeEntry> entries;
    std::string reason;
    it->second.listed = tree_.list(path, entries, reason);
    for (TreeEntry& e : entries) {
        // Must come before the next line, which moves e.name away. When names differ only in
        // letter case, the first listed stands for them all.
        it->second.folded.try_emplace(foldedCase(e.name), e.name);
        it->second.names.emplace(std::move(e.name), e.type);
    }
    return it->second;
}

// exact grows as the path spelt on disk: for "m.rte/a.png" it may become "M.rte", then
// "M.rte/A.png". One name in other letter case makes the whole answer OtherCase.
FileLookup::Answer FileLookup::lookUp(const std::string& path) {
    Answer a;
    if (!pathProblem(path).empty()) return a;
    std::string exact;
    bool otherCase = false;
    EntryType last = EntryType::Other;
    for (std::size_t start = 0; start < path.size();) {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        const std::string name = path.substr(start, end - start);
        const Folder& f = folder(exact);
        if (!f.listed) {
            // A folder that can be entered but not listed: what lies in it is asked for by its name.
            std::string rest = otherCase ? joined(exact, path.substr(start)) : path;
            if (tree_.type(rest) != EntryType::File) return a;
            a.found = otherCase ? Found::OtherCase : Found::Exact;
            if (otherCase) a.onDisk = rest;
            return a;
        }
        const std::string* next = nullptr;
        if (auto e = f.names.find(name); e != f.names.end()) {
            next = &e->first, last = e->second;
        } else if (auto o = f.folded.find(foldedCase(name)); o != f.folded.end()) {
            // at() cannot miss: each name in folded was put in names from the same entry.
            next = &o->second, last = f.names.at(o->second), otherCase = true;
        } else {
            return a;
        }
        exact = joined(exact, *next);
        start = end + 1;
        // Names are still to come, so anything but a folder here ends the search.
        if (end < path.size() && last != EntryType::Folder) return a;
    }
    if (last != EntryType::File) return a;
    a.found = otherCase ? Found::OtherCase : Found::Exact;
    if (otherCase) a.onDisk = exact;
    return a;
}

// Misses are cached as well. The reference stays valid through later calls, which
// findWithAlternatives() relies on while it holds a.
const FileLookup::Answer& FileLookup::find(const std::string& path) {
    if (auto it = found_.find(path); it != found_.end()) return it->second;
    return found_.emplace(path, lookUp(path)).first->second;
}

FileLookup::Answer FileLookup::findWithAlternatives(const std::string& path, std::string* used) {
    const Answer& a = find(path);
    if (used) *used = path;
    if (a.found == Found::Exact) return a;
    for (const std::string& alt : alternatives(path)) {
        const Answer& b = find(alt);
        // An alternative counts only with exact letter case. Otherwise the answer for the path
        // itself is returned, OtherCase or None, and used stays path.
        if (b.found == Found::Exact) {
            if (used) *used = alt;
            return b;
        }
    }
    return a;
}

}  // namespace vantrel::game
