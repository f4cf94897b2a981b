// The check command: the definitions and scripts of a game folder read, each reference looked up
// on disk name by name (so a difference in letter case shows on any file system), findings printed.
#include "cli/check.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <new>
#include <set>
#include <unordered_map>
#include <unordered_set>

namespace vantrel::cli {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kLargestFile = 64u << 20;  // no definition or script comes near it
constexpr std::size_t kMostControlBytes = 8;        // beyond TAB, CR and LF: more is no text
constexpr std::size_t kFramesListed = 3;            // missing frames listed one by one up to this

char folded(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string foldedName(std::string_view s) {
    std::string f(s);
    for (char& c : f) c = folded(c);
    return f;
}

// A name as it may reach a terminal: control bytes as \xHH.
std::string shown(std::string_view s) {
    std::string out;
    for (const char ch : s) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x20 || c == 0x7F) {
            static const char digits[] = "0123456789ABCDEF";
            out += "\\x";
            out += digits[c >> 4];
            out += digits[c & 15];
        } else {
            out += ch;
        }
    }
    return out;
}

std::string shownPath(const fs::path& p) {
    std::string s = p.generic_string();
    if (s.rfind("./", 0) == 0 && s.size() > 2) s.erase(0, 2);
    return shown(s);
}

// The game folder's names, folder by folder, each folder read once.
class Disk {
public:
    explicit Disk(fs::path game) : game_(std::move(game)) {}

    enum class Found { Exact, OtherCase, None };

    // Looks the game-relative path up name by name; exact receives its spelling on disk.
    Found find(std::string_view path, std::string& exact) {
        std::vector<std::string> names;
        for (std::size_t start = 0; start <= path.size();) {
            std::size_t end = path.find_first_of("/\\", start);
            if (end == std::string_view::npos) end = path.size();
            const std::string_view name = path.substr(start, end - start);
            if (name == "..") {
                if (names.empty()) return Found::None;  // outside the game folder
                names.pop_back();
            } else if (!name.empty() && name != ".") {
                names.emplace_back(name);
            }
            start = end + 1;
        }
        if (names.empty()) return Found::None;
        bool otherCase = false;
        exact.clear();
        for (const std::string& name : names) {
            const Folder& f = folder(exact);
            std::string next;
            if (f.names.count(name)) {
                next = name;
            } else if (auto it = f.folded.find(foldedName(name)); it != f.folded.end()) {
                next = it->second;
                otherCase = true;
            } else {
                return Found::None;
            }
            exact += exact.empty() ? next : "/" + next;
        }
        std::error_code ec;
        const fs::file_status st = fs::status(game_ / exact, ec);  // a link is followed; a loop is an error
        if (ec || !fs::exists(st) || fs::is_directory(st)) return Found::None;
        return otherCase ? Found::OtherCase : Found::Exact;
    }

private:
    struct Folder {
        std::unordered_set<std::string> names;
        std::unordered_map<std::string, std::string> folded;  // folded name -> a name on disk
    };

    const Folder& folder(const std::string& rel) {
        auto [it, fresh] = folders_.try_emplace(rel);
        if (!fresh) return it->second;
        std::error_code ec;
        // A folder that cannot be listed holds nothing that can be found.
        for (fs::directory_iterator d(rel.empty() ? game_ : game_ / rel, ec), end; !ec && d != end; d.increment(ec)) {
            const std::string name = d->path().filename().string();
            it->second.names.insert(name);
            it->second.folded.try_emplace(foldedName(name), name);
        }
        return it->second;
    }

    fs::path game_;
    std::unordered_map<std::string, Folder> folders_;
};

enum class Kind { Definition, Script };

bool endsWith(const std::string& s, const char* ext) {
    const std::size_t n = std::char_traits<char>::length(ext);
    return s.size() >= n && foldedName(std::string_view(s).substr(s.size() - n)) == ext;
}

class Checker {
public:
    Checker(const fs::path& game, std::FILE* out) : disk_(game), out_(out) {}

    void root(const fs::path& p) {
        try {
            rootOf(p);
        } catch (const std::exception& x) {
            unreadable(p, x.what());
        }
    }
    const CheckSummary& summary() const { return s_; }

private:
    void rootOf(const fs::path& p) {
        std::error_code ec;
        const fs::file_status st = fs::status(p, ec);
        if (st.type() == fs::file_type::not_found) {
            unreadable(p, "no such file or folder");
        } else if (ec) {
            unreadable(p, ec.message());
        } else if (fs::is_directory(st)) {
            walk(p);
        } else {
            file(p, endsWith(p.filename().string(), ".lua") ? Kind::Script : Kind::Definition);
        }
    }

    // Every .ini and .lua below the folder, in name order; a folder reached again (a link to a
    // folder above it) is not read twice.
    void walk(const fs::path& dir) {
        std::error_code ec;
        const fs::path real = fs::canonical(dir, ec);
        if (ec) return unreadable(dir, ec.message());
        if (!seen_.insert(real.string()).second) return;
        std::vector<fs::path> entries;
        for (fs::directory_iterator d(dir, ec), end; !ec && d != end; d.increment(ec)) entries.push_back(d->path());
        if (ec) return unreadable(dir, ec.message());
        std::sort(entries.begin(), entries.end());
        for (const fs::path& e : entries) {
            try {
                entry(e);
            } catch (const std::exception& x) {  // a name this system cannot spell in 8-bit text
                unreadable(e, x.what());
            }
        }
    }

    void entry(const fs::path& e) {
        std::error_code ec;
        const fs::file_status st = fs::status(e, ec);
        const std::string name = e.filename().string();
        const bool ini = endsWith(name, ".ini"), lua = endsWith(name, ".lua");
        if (ec || !fs::exists(st)) {
            // A link to nothing or into a loop: only worth a word when it would have been read.
            if (ini || lua) unreadable(e, st.type() == fs::file_type::not_found ? "a link to nothing" : ec.message());
        } else if (fs::is_directory(st)) {
            walk(e);
        } else if (ini || lua) {
            file(e, ini ? Kind::Definition : Kind::Script);
        }
    }

    void file(const fs::path& p, Kind kind) {
        std::string text, why;
        if (!read(p, text, why)) return unreadable(p, why);
        try {
            const std::vector<Reference> refs = kind == Kind::Definition ? definitionReferences(text) : scriptReferences(text);
            text = std::string();
            for (const Reference& r : refs) check(p, r);
        } catch (const std::bad_alloc&) {
            unreadable(p, "not enough memory to read it");
        }
    }

    static bool read(const fs::path& p, std::string& text, std::string& why) {
        std::error_code ec;
        const fs::file_status st = fs::status(p, ec);
        if (ec) return why = ec.message(), false;
        if (!fs::is_regular_file(st)) return why = "not a regular file (a device, a pipe or a socket)", false;
        errno = 0;
        std::ifstream in(p, std::ios::binary);
        if (!in) return why = std::string("cannot open it") + (errno ? ": " + std::string(std::strerror(errno)) : ""), false;
        // Read to its end, not to the size it had: a file may grow while it is read (or tell 0, as in /proc).
        try {
            std::vector<char> block(1 << 16);
            while (in.read(block.data(), static_cast<std::streamsize>(block.size())) || in.gcount() > 0) {
                text.append(block.data(), static_cast<std::size_t>(in.gcount()));
                if (text.size() > kLargestFile) return why = "too large for a definition (more than 64 MiB)", false;
            }
        } catch (const std::bad_alloc&) {
            return why = "not enough memory to read it", false;
        }
        if (in.bad()) return why = "a read failed", false;
        if (text.find('\0') != std::string::npos) return why = "holds NUL bytes, not a definition", false;
        const std::size_t control = static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
            return (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\r' && c != '\n') || c == 0x7F;
        }));
        if (control > kMostControlBytes) return why = "not text (control bytes), not a definition", false;
        return true;
    }

    void unreadable(const fs::path& p, const std::string& why) {
        std::fprintf(out_, "%s: %s; not checked\n", shownPath(p).c_str(), shown(why).c_str());
        ++s_.unresolved;
    }

    // "file:line: Key = value" (a script's literal in quotes)
    static std::string where(const fs::path& p, const Reference& r) {
        std::string w = shownPath(p) + ":" + std::to_string(r.line) + ": ";
        return w + (r.key.empty() ? "\"" + shown(r.value) + "\"" : shown(r.key) + " = " + shown(r.value));
    }

    static std::string caseHint(const std::string& exact) {
        return "on disk it is " + shown(exact) + " (letter case differs: a case-sensitive file system will not find it)";
    }

    void check(const fs::path& p, const Reference& r) {
        ++s_.references;
        if (r.frames > 1) return frames(p, r);
        std::string exact;
        Disk::Found f = disk_.find(r.value, exact);
        if (r.frames == 1 && f == Disk::Found::None) {
            // A sprite of one frame may be its first frame's file.
            std::string first;
            if (Disk::Found ff = disk_.find(frameName(r.value, 0), first); ff != Disk::Found::None) f = ff, exact = first;
        }
        if (f == Disk::Found::Exact) return;
        ++s_.unresolved;
        std::fprintf(out_, "%s: %s\n", where(p, r).c_str(), f == Disk::Found::None ? "no such file" : caseHint(exact).c_str());
    }

    // A sprite of N frames: X/Arm.png names X/Arm000.png, X/Arm001.png, ...
    void frames(const fs::path& p, const Reference& r) {
        std::vector<std::size_t> missing;
        std::vector<std::pair<std::string, std::string>> otherCase;
        for (std::size_t k = 0; k < r.frames; ++k) {
            std::string exact;
            const std::string name = frameName(r.value, k);
            const Disk::Found f = disk_.find(name, exact);
            if (f == Disk::Found::None) missing.push_back(k);
            if (f == Disk::Found::OtherCase) otherCase.emplace_back(name, exact);
        }
        if (missing.empty() && otherCase.empty()) return;
        ++s_.unresolved;
        const std::string w = where(p, r);
        if (missing.size() > kFramesListed) {
            std::fprintf(out_, "%s: %zu of its %zu frames (%s ... %s): no such file\n", w.c_str(), missing.size(),
                         r.frames, shown(frameName(r.value, missing.front())).c_str(),
                         shown(frameName(r.value, missing.back())).c_str());
        } else {
            for (std::size_t k : missing)
                std::fprintf(out_, "%s: frame %s: no such file\n", w.c_str(), shown(frameName(r.value, k)).c_str());
        }
        for (const auto& [name, exact] : otherCase)
            std::fprintf(out_, "%s: frame %s: %s\n", w.c_str(), shown(name).c_str(), caseHint(exact).c_str());
    }

    // The file of frame k: its three-digit number before the extension.
    static std::string frameName(const std::string& value, std::size_t k) {
        const std::size_t sep = value.find_last_of("/\\");
        std::size_t dot = value.rfind('.');
        if (dot == std::string::npos || (sep != std::string::npos && dot < sep)) dot = value.size();
        char digits[8];
        std::snprintf(digits, sizeof digits, "%03zu", k);
        return value.substr(0, dot) + digits + value.substr(dot);
    }

    Disk disk_;
    std::FILE* out_;
    CheckSummary s_;
    std::set<std::string> seen_;
};

std::string usage(const std::string& program) { return "usage: " + program + " check [--game DIR] [PATH...]\n"; }

std::string help(const std::string& program) {
    return usage(program) +
           "\nChecks that every file the game's definitions and scripts name is there: the values of FilePath,\n"
           "IncludeFile and ScriptPath, of any other key naming a module path with a file extension\n"
           "(\"X.rte/Sub/File.png\"), the frames of a sprite with a FrameCount (Arm000.png, Arm001.png, ...) and the\n"
           "module paths in the string literals of .lua scripts. Commented lines (// and /* */) and preset\n"
           "names (CopyOf = Base.rte/Door A) are left out. Each reference that names no file is printed as\n"
           "\"file:line: Key = value: no such file\"; one that names a file only in other letter case says so\n"
           "(a case-sensitive file system will not find it).\n"
           "\n"
           "  --game DIR  the game folder, which holds the .rte modules the references start from\n"
           "              (default: the current folder)\n"
           "  PATH...     module folders or files to check (default: the whole game folder)\n"
           "  --help      shows this text\n"
           "\n"
           "Exit code: 0 when every reference resolves, 1 when any does not or a file could not be read,\n"
           "2 for a usage error.\n";
}

}  // namespace

CheckSummary checkReferences(const fs::path& game, const std::vector<fs::path>& roots, std::FILE* out) {
    Checker c(game, out);
    if (roots.empty()) c.root(game);
    for (const fs::path& r : roots) c.root(r);
    return c.summary();
}

int runCheck(const std::string& program, const std::vector<std::string>& args, std::FILE* out, std::FILE* err) {
    fs::path game = ".";
    std::vector<fs::path> roots;
    bool optionsEnd = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (optionsEnd || a.empty() || a[0] != '-' || a == "-") {
            roots.emplace_back(a);
        } else if (a == "--") {
            optionsEnd = true;
        } else if (a == "--help" || a == "-h") {
            std::fputs(help(program).c_str(), out);
            return 0;
        } else if (a == "--game" || a.rfind("--game=", 0) == 0) {
            const bool joined = a.size() > 6;
            if ((!joined && i + 1 >= args.size()) || (joined && a.size() == 7)) {
                std::fprintf(err, "%s: --game needs a folder\n%s", program.c_str(), usage(program).c_str());
                return 2;
            }
            game = joined ? a.substr(7) : args[++i];
            if (game.empty()) {
                std::fprintf(err, "%s: --game needs a folder\n%s", program.c_str(), usage(program).c_str());
                return 2;
            }
        } else {
            std::fprintf(err, "%s: unknown option \"%s\"\n%s", program.c_str(), shown(a).c_str(), usage(program).c_str());
            return 2;
        }
    }
    const CheckSummary s = checkReferences(game, roots, out);
    if (s.unresolved == 0)
        std::fprintf(out, "%zu references: all resolve\n", s.references);
    else
        std::fprintf(out, "%zu references: %zu do not resolve or could not be read\n", s.references, s.unresolved);
    return s.unresolved == 0 ? 0 : 1;
}

}  // namespace vantrel::cli
