// The check command: the definitions and scripts of a game folder read, each reference looked up
// on disk name by name (so a difference in letter case shows on any file system), findings printed.
#include "cli/check.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <cstdio>
#include <memory>
#include <mutex>
#include <new>
#include <set>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <unordered_set>

#ifndef _WIN32
#include <unistd.h>
#endif

#include "cli/check_disk.h"
#include "platform/file_system.h"
#include "text/byte_search.h"

namespace vantrel::cli {

namespace fs = std::filesystem;

namespace {

using check_disk::Disk;
using check_disk::foldedName;

constexpr std::size_t kLargestFile = 64u << 20;  // no definition or script comes near it
constexpr std::size_t kMostControlBytes = 8;     // beyond TAB, CR and LF: more is no text
constexpr std::size_t kFramesListed = 3;         // missing frames listed one by one up to this
constexpr std::size_t kHelpers = 3;              // threads reading files beside the caller's
constexpr std::size_t kSplitFrom = 4u << 20;     // a definition this big is read in pieces at once
constexpr std::size_t kPieces = 8;               // into about so many, each on a thread of its own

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

enum class Kind { Definition, Script };

bool endsWith(const std::string& s, const char* ext) {
    const std::size_t n = std::char_traits<char>::length(ext);
    return s.size() >= n && foldedName(std::string_view(s).substr(s.size() - n)) == ext;
}

class Checker {
public:
    explicit Checker(const fs::path& game) : disk_(game) {}

    void root(const fs::path& p) {
        try {
            rootOf(p);
        } catch (const std::exception& x) {
            unreadable(p, x.what());
        }
    }

    // Every file found is read and checked, a few at once (the largest first, so that none is left
    // to run alone at the end), and what each found is printed in the order of the files.
    CheckSummary run(std::FILE* out);

private:
    // One file to check, or (without a path) a word found while walking; out gathers its findings.
    struct Job {
        fs::path path;
        Kind kind = Kind::Definition;
        std::uintmax_t size = 0;
        std::string out, frame;  // frame: the name of a sprite's frame, in room reused
        CheckSummary s;
        // What this thread was told already: the disk's answers without a wait for its lock.
        std::unordered_map<std::string, std::pair<Disk::Found, const std::string*>> known;
        std::string key;
    };

    Disk::Found find(Job& j, std::string_view path, const std::string*& exact) {
        j.key.assign(path);
        if (auto it = j.known.find(j.key); it != j.known.end()) return exact = it->second.second, it->second.first;
        const Disk::Found f = disk_.find(path, exact);
        j.known.emplace(j.key, std::make_pair(f, exact));
        return f;
    }
    void work(std::vector<std::size_t>& order, std::atomic<std::size_t>& next);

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

    void file(const fs::path& p, Kind kind) {
        Job j;
        j.path = p, j.kind = kind;
        std::error_code ec;
        j.size = fs::file_size(p, ec);
        jobs_.push_back(std::move(j));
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

    void checkFile(Job& j) {
        platform::ByteBuffer bytes;
        std::string why;
        if (!read(j.path, bytes, why)) return unreadable(j, j.path, why);
        const std::string_view text = bytes.view();
        try {
            if (j.kind == Kind::Definition && text.size() >= kSplitFrom && inPieces(j, text)) return;
            if (j.kind == Kind::Definition)
                eachDefinitionReference(text, [&](const Reference& r) { check(j, r); });
            else
                for (const Reference& r : scriptReferences(text)) check(j, r);
        } catch (const std::bad_alloc&) {
            unreadable(j, j.path, "not enough memory to read it");
        }
    }

    // A big definition's pieces checked at once, their findings joined in the order of the pieces;
    // false (nothing found yet) when they cannot stand apart, or a thread or memory ran out.
    bool inPieces(Job& j, std::string_view text) {
        const std::vector<DefinitionPiece> pieces = definitionPieces(text, text.size() / kPieces);
        if (pieces.size() < 2) return false;
        std::vector<Job> parts(pieces.size());
        std::atomic<bool> apart{true};
        auto one = [&](std::size_t k) {
            Job& part = parts[k];
            part.path = j.path, part.kind = j.kind;
            const std::size_t end = k + 1 < pieces.size() ? pieces[k + 1].begin : text.size();
            try {
                if (!eachPieceReference(text.substr(pieces[k].begin, end - pieces[k].begin), pieces[k].line,
                                        k + 1 == pieces.size(), [&](const Reference& r) { check(part, r); }))
                    apart = false;
            } catch (const std::exception&) {
                apart = false;
            }
        };
        std::vector<std::thread> threads;
        try {
            for (std::size_t k = 1; k < pieces.size(); ++k) threads.emplace_back(one, k);
        } catch (const std::system_error&) {
            apart = false;
        }
        one(0);
        for (std::thread& t : threads) t.join();
        if (!apart || threads.size() + 1 != pieces.size()) return false;
        for (const Job& part : parts) {
            j.out += part.out;
            j.s.references += part.s.references, j.s.unresolved += part.s.unresolved;
        }
        return true;
    }

    // The first `size` bytes of a big file read in parts on a few threads at once, each into its own part of the
    // buffer, so that neither the copy nor the first touch of the buffer's memory waits on one thread; false (and
    // the file read from its start after all) when a part comes short or threads run out.
    static bool readInParts(std::FILE* in, char* to, std::uintmax_t size) {
#ifdef _WIN32
        (void)in, (void)to, (void)size;
        return false;
#else
        const int fd = ::fileno(in);
        const std::size_t part = static_cast<std::size_t>(size) / kPieces + 1;
        std::atomic<bool> whole{true};
        auto one = [&](std::size_t k) {
            const std::size_t end = std::min<std::size_t>(static_cast<std::size_t>(size), (k + 1) * part);
            for (std::size_t at = k * part; at < end && whole;) {
                const ssize_t got = ::pread(fd, to + at, end - at, static_cast<off_t>(at));
                if (got < 0 && errno == EINTR) continue;
                if (got <= 0) whole = false;
                else at += static_cast<std::size_t>(got);
            }
        };
        std::vector<std::thread> threads;
        try {
            for (std::size_t k = 1; k < kPieces; ++k) threads.emplace_back(one, k);
        } catch (const std::system_error&) {
            whole = false;
        }
        one(0);
        for (std::thread& t : threads) t.join();
        return whole && std::fseek(in, static_cast<long>(size), SEEK_SET) == 0;
#endif
    }

    static bool read(const fs::path& p, platform::ByteBuffer& bytes, std::string& why) {
        std::error_code ec;
        const fs::file_status st = fs::status(p, ec);
        if (ec) return why = ec.message(), false;
        if (!fs::is_regular_file(st)) return why = "not a regular file (a device, a pipe or a socket)", false;
        errno = 0;
#ifdef _WIN32
        std::unique_ptr<std::FILE, int (*)(std::FILE*)> in(_wfopen(p.c_str(), L"rb"), &std::fclose);
#else
        std::unique_ptr<std::FILE, int (*)(std::FILE*)> in(std::fopen(p.c_str(), "rb"), &std::fclose);
#endif
        if (!in)
            return why = std::string("cannot open it") + (errno ? ": " + std::string(std::strerror(errno)) : ""), false;
        // Read straight into a buffer of the size it has, then to its end: a file may grow while it is read
        // (or tell 0, as in /proc).
        std::size_t size = 0;
        try {
            const std::uintmax_t told = fs::file_size(p, ec);
            bytes = platform::ByteBuffer::allocate(!ec && told <= kLargestFile ? static_cast<std::size_t>(told) + 1 : 1 << 16);
            if (!ec && told >= kSplitFrom && told <= kLargestFile && readInParts(in.get(), bytes.data(), told))
                size = static_cast<std::size_t>(told);
            for (;;) {
                if (size == bytes.size()) {
                    if (size > kLargestFile) return why = "too large for a definition (more than 64 MiB)", false;
                    platform::ByteBuffer bigger = platform::ByteBuffer::allocate(size * 2);
                    std::memcpy(bigger.data(), bytes.data(), size);
                    bytes = std::move(bigger);
                }
                const std::size_t got = std::fread(bytes.data() + size, 1, bytes.size() - size, in.get());
                size += got;
                if (got == 0) break;
            }
        } catch (const std::bad_alloc&) {
            return why = "not enough memory to read it", false;
        }
        if (size > kLargestFile) return why = "too large for a definition (more than 64 MiB)", false;
        bytes.truncate(size);
        const std::string_view text = bytes.view();
        if (std::ferror(in.get())) return why = "a read failed", false;
        std::size_t nuls = 0, control = 0;
        countControlBytes(text, nuls, control);
        if (nuls != 0) return why = "holds NUL bytes, not a definition", false;
        if (control > kMostControlBytes) return why = "not text (control bytes), not a definition", false;
        return true;
    }

    // While walking: a word of its own, in its place among the files.
    void unreadable(const fs::path& p, const std::string& why) {
        jobs_.emplace_back();
        unreadable(jobs_.back(), p, why);
    }
    static void unreadable(Job& j, const fs::path& p, const std::string& why) {
        j.out += shownPath(p) + ": " + shown(why) + "; not checked\n";
        ++j.s.unresolved;
    }

    // "file:line: Key = value" (a script's literal in quotes)
    static std::string where(const fs::path& p, const Reference& r) {
        std::string w = shownPath(p) + ":" + std::to_string(r.line) + ": ";
        return w + (r.key.empty() ? "\"" + shown(r.value) + "\"" : shown(r.key) + " = " + shown(r.value));
    }

    static std::string caseHint(const std::string& exact) {
        return "on disk it is " + shown(exact) +
               " (letter case differs: a case-sensitive file system will not find it)";
    }

    void check(Job& j, const Reference& r) {
        ++j.s.references;
        if (r.frames > 1) return frames(j, r);
        const std::string* exact = nullptr;
        Disk::Found f = find(j, r.value, exact);
        if (r.frames == 1 && f == Disk::Found::None) {
            // A sprite of one frame may be its first frame's file.
            const std::string* first = nullptr;
            if (Disk::Found ff = find(j, frameName(j, r.value, 0), first); ff != Disk::Found::None)
                f = ff, exact = first;
        }
        if (f == Disk::Found::Exact) return;
        ++j.s.unresolved;
        j.out += where(j.path, r) + ": " + (f == Disk::Found::None ? "no such file" : caseHint(*exact)) + "\n";
    }

    // A sprite of N frames: X/Arm.png names X/Arm000.png, X/Arm001.png, ...
    void frames(Job& j, const Reference& r) {
        std::vector<std::size_t> missing;
        std::vector<std::pair<std::string, std::string>> otherCase;
        for (std::size_t k = 0; k < r.frames; ++k) {
            const std::string* exact = nullptr;
            const std::string& name = frameName(j, r.value, k);
            const Disk::Found f = find(j, name, exact);
            if (f == Disk::Found::None) missing.push_back(k);
            if (f == Disk::Found::OtherCase) otherCase.emplace_back(name, *exact);
        }
        if (missing.empty() && otherCase.empty()) return;
        ++j.s.unresolved;
        const std::string w = where(j.path, r);
        if (missing.size() > kFramesListed) {
            j.out += w + ": " + std::to_string(missing.size()) + " of its " + std::to_string(r.frames) + " frames (" +
                     shown(frameName(j, r.value, missing.front())) + " ... " +
                     shown(frameName(j, r.value, missing.back())) + "): no such file\n";
        } else {
            for (std::size_t k : missing)
                j.out += w + ": frame " + shown(frameName(j, r.value, k)) + ": no such file\n";
        }
        for (const auto& [name, exact] : otherCase)
            j.out += w + ": frame " + shown(name) + ": " + caseHint(exact) + "\n";
    }

    // The file of frame k: its three-digit number before the extension (in one buffer, reused).
    static const std::string& frameName(Job& j, const std::string& value, std::size_t k) {
        const std::size_t sep = value.find_last_of("/\\");
        std::size_t dot = value.rfind('.');
        if (dot == std::string::npos || (sep != std::string::npos && dot < sep)) dot = value.size();
        std::string digits = std::to_string(k);
        if (digits.size() < 3) digits.insert(0, 3 - digits.size(), '0');
        j.frame.assign(value, 0, dot);
        j.frame.append(digits).append(value, dot, std::string::npos);
        return j.frame;
    }

    Disk disk_;
    std::set<std::string> seen_;
    std::vector<Job> jobs_;
};

void Checker::work(std::vector<std::size_t>& order, std::atomic<std::size_t>& next) {
    for (std::size_t k = next++; k < order.size(); k = next++) {
        Job& j = jobs_[order[k]];
        try {
            checkFile(j);
        } catch (const std::exception& x) {
            unreadable(j, j.path, x.what());
        }
        j.frame = std::string();
        j.known = {};
    }
}

CheckSummary Checker::run(std::FILE* out) {
    std::vector<std::size_t> order;
    for (std::size_t k = 0; k < jobs_.size(); ++k)
        if (!jobs_[k].path.empty()) order.push_back(k);
    std::stable_sort(order.begin(), order.end(),
                     [this](std::size_t a, std::size_t b) { return jobs_[a].size > jobs_[b].size; });
    std::atomic<std::size_t> next{0};
    const std::size_t helpers = std::min<std::size_t>(kHelpers, order.size() / 2);
    std::vector<std::thread> threads;
    try {
        for (std::size_t t = 0; t < helpers; ++t) threads.emplace_back([&] { work(order, next); });
    } catch (const std::system_error&) {  // no more threads to be had: the ones there do it all
    }
    work(order, next);
    for (std::thread& t : threads) t.join();
    CheckSummary s;
    for (const Job& j : jobs_) {
        std::fputs(j.out.c_str(), out);
        s.references += j.s.references, s.unresolved += j.s.unresolved;
    }
    return s;
}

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
    Checker c(game);
    if (roots.empty()) c.root(game);
    for (const fs::path& r : roots) c.root(r);
    return c.run(out);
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
            std::fprintf(err, "%s: unknown option \"%s\"\n%s", program.c_str(), shown(a).c_str(),
                         usage(program).c_str());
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
