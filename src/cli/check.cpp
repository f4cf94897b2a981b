// The check command: the game loaded as the game loads it, the definitions and scripts asked for
// looked at, what the game would stop at or miss printed.
#include "cli/check.h"

#include <algorithm>
#include <new>

#include "cli/disk_tree.h"
#include "game/game_loader.h"
#include "game/references.h"

namespace vantrel::cli {

namespace fs = std::filesystem;

namespace {

// A name as it may reach a terminal: control bytes as \xHH.
std::string shown(std::string_view s) {
    std::string out;
    for (const char ch : s) {
        // Without the cast, bytes from 0x80 up could be negative where char is signed and would be
        // escaped as control bytes; this way UTF-8 names pass unchanged.
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x20 || c == 0x7F) {
            static const char digits[] = "0123456789ABCDEF";
            out += "\\x";
            // High half first, then low: byte 0x1B gives digits 1 and B, shown as \x1B.
            out += digits[c >> 4];
            out += digits[c & 15];
        } else {
            out += ch;
        }
    }
    return out;
}

std::string plural(std::size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// The slash test keeps a root from taking in a neighbour that merely starts alike: "A.rte" covers
// "A.rte/x.ini" but not "A.rte2/x.ini". An empty root covers the whole game.
bool under(const std::string& path, const std::string& root) {
    return root.empty() || path == root || (path.size() > root.size() && path.compare(0, root.size(), root) == 0 &&
                                            path[root.size()] == '/');
}

// One check from loading to summary. The counts and the loader's state build up in the members, so
// an object serves for a single run.
class Checker {
public:
    Checker(const fs::path& game, std::FILE* out, platform::FileSystem& files)
        : game_(game), out_(out), files_(files), tree_(files, game.string()), loader_(tree_) {}

    CheckSummary run(const std::vector<fs::path>& roots) {
        if (!loader_.load()) {
            for (const game::Finding& f : loader_.gameFindings())
                say(shownPath("") + ": " + (tree_.type("") == game::EntryType::Other ? "no such folder" : f.reason) +
                    "; nothing checked");
            // Both are set because unresolved includes unreadable; summaryLine then reports one
            // unreadable and nothing missing, and runCheck returns 1.
            s_.unreadable = s_.unresolved = 1;
            return s_;
        }
        std::vector<std::string> rels;
        std::vector<std::string> words;  // roots that are no path in the game folder, told first
        for (const fs::path& r : roots) {
            std::string rel;
            platform::FileIdentity id;
            if (files_.identity(r.string(), false, id))
                words.push_back(shown(r.generic_string()) + ": no such file or folder; not checked");
            else if (!inGameFolder(game_, r, rel))
                words.push_back(shown(r.generic_string()) + ": not in the game folder " + shownPath("") + "; not checked");
            else
                rels.push_back(rel);
        }
        for (const std::string& w : words) say(w), ++s_.unreadable;
        // Tests roots, not rels: when roots were given but none could be used, rels stays empty
        // and nothing is walked, rather than the whole game being checked.
        if (roots.empty()) rels.push_back("");
        std::vector<game::WalkedFile> walked;
        for (const std::string& r : rels)
            for (game::WalkedFile& w : game::walkFiles(tree_, r)) walked.push_back(std::move(w));
        // The whole game leaves out the modules its settings disable; a module named is read all the same.
        const std::vector<std::string>& off = loader_.disabled();
        // The module is the path's first part, "A.rte" for "A.rte/x/y.ini". This comes before the
        // reading below, so files of a disabled module are not handed to readAlone.
        std::erase_if(walked, [&](const game::WalkedFile& w) {
            return roots.empty() && std::find(off.begin(), off.end(), w.path.substr(0, w.path.find('/'))) != off.end();
        });
        for (const game::WalkedFile& w : walked)
            if (w.problem.empty() && !isScript(w.path)) loader_.readAlone(w.path);
        // Findings are reported only after this call, once all the walked definitions have been
        // handed to the loader.
        loader_.finish();
        auto wanted = [&](const std::string& p) {
            return std::any_of(rels.begin(), rels.end(), [&](const std::string& r) { return under(p, r); });
        };
        // Marks the records already reported, by their index in files(). A file can come up again
        // in the walk, or twice when roots overlap, and its counts must be added once.
        std::vector<bool> told(loader_.files().size());
        // Files the game loads itself are told first, in the loader's order; those read alone
        // follow in the order of the walk.
        for (std::size_t k = 0; k < loader_.files().size(); ++k)
            if (!loader_.files()[k].alone && wanted(loader_.files()[k].path)) record(loader_.files()[k]), told[k] = true;
        for (const game::WalkedFile& w : walked) {
            if (!w.problem.empty()) {
                say(shownPath(w.path) + ": " + shown(w.problem) + "; not checked"), ++s_.unreadable;
            } else if (isScript(w.path)) {
                script(w.path);
            } else if (const game::FileRecord* r = loader_.record(w.path)) {
                // The subtraction gives an index only because record() points into the array
                // behind files().
                const std::size_t k = static_cast<std::size_t>(r - loader_.files().data());
                if (!told[k]) record(*r), told[k] = true;
            }
        }
        // Until here the two counts are kept apart. With 2 references unresolved and 1 file
        // unreadable the total becomes 3, and summaryLine takes the 1 off again to print 2.
        s_.unresolved += s_.unreadable;
        return s_;
    }

private:
    static bool isScript(const std::string& p) {
        // The length test comes first so that the subtraction cannot wrap on a name shorter than
        // four characters. Case is folded, so "X.LUA" counts as a script.
        return p.size() >= 4 && game::foldedCase(std::string_view(p).substr(p.size() - 4)) == ".lua";
    }

    std::string shownPath(const std::string& rel) const {
        std::string s = (rel.empty() ? game_ : game_ / rel).generic_string();
        // With "." as the game folder, "./A.rte/x.ini" is shown as "A.rte/x.ini"; the size test
        // keeps a bare "./" from becoming empty.
        if (s.rfind("./", 0) == 0 && s.size() > 2) s.erase(0, 2);
        return shown(s);
    }

    void say(const std::string& line) {
        std::fputs(line.c_str(), out_);
        std::fputc('\n', out_);
    }

    void record(const game::FileRecord& r) {
        if (r.unreadable) {
            for (const game::Finding& f : r.findings) say(shownPath(r.path) + ": " + shown(f.reason) + "; not checked");
            // A record that could not be read adds to this count alone, not to files, references
            // or presets.
            ++s_.unreadable;
            return;
        }
        ++s_.files;
        s_.references += r.references, s_.presets += r.presets, s_.unresolved += r.unresolved;
        for (const game::Finding& f : r.findings) say(where(r.path, f.line) + shown(game::findingText(f)));
    }

    std::string where(const std::string& file, std::size_t line) const {
        std::string w = shownPath(file);  // appended piece by piece: GCC 12 misreads the one expression (-Wrestrict)
        if (line) w.append(1, ':').append(std::to_string(line));
        return w.append(": ");
    }

    // A script's module paths, as before the game's own rules: each a file, in its exact spelling.
    void script(const std::string& path) {
        const game::ReadResult r = tree_.read(path);
        if (r.status != game::ReadResult::Status::Ok) {
            const std::string why = r.status == game::ReadResult::Status::OutOfMemory ? "not enough memory to read it"
                                    : r.reason.empty()                               ? "no such file"
                                                                                     : r.reason;
            say(shownPath(path) + ": " + shown(why) + "; not checked"), ++s_.unreadable;
            return;
        }
        ++s_.files;
        for (const Reference& ref : scriptReferences(r.bytes)) {
            ++s_.references;
            const game::FileLookup::Answer a = loader_.lookup().findWithAlternatives(ref.value);
            if (a.found == game::FileLookup::Found::Exact) continue;
            // A name found only in other letter case counts as unresolved just like a missing one;
            // the two differ only in the message.
            ++s_.unresolved;
            say(where(path, ref.line) + "\"" + shown(ref.value) + "\": " +
                (a.found == game::FileLookup::Found::None
                     ? std::string("no such file")
                     : "on disk it is " + shown(a.onDisk) + ": the game compares letter case exactly"));
        }
    }

    // Members are built in this order, not in that of the constructor's list: tree_ has to stand
    // before loader_, which is constructed from it.
    fs::path game_;
    std::FILE* out_;
    platform::FileSystem& files_;
    DiskTree tree_;
    game::GameLoader loader_;
    CheckSummary s_;
};

}  // namespace

std::string summaryLine(const CheckSummary& s) {
    std::string line = plural(s.files, "file", "files") + ", " + plural(s.references, "reference", "references") + ", " +
                       plural(s.presets, "preset", "presets") + ": ";
    // The counts are unsigned, so min keeps the difference at 0 instead of wrapping should
    // unreadable ever exceed unresolved.
    const std::size_t missing = s.unresolved - std::min(s.unresolved, s.unreadable);
    if (missing == 0 && s.unreadable == 0) return line + "all resolve";
    if (missing) line += std::to_string(missing) + (missing == 1 ? " does not resolve" : " do not resolve");
    if (missing && s.unreadable) line += ", ";
    if (s.unreadable) line += std::to_string(s.unreadable) + " could not be read";
    return line;
}

CheckSummary checkReferences(const fs::path& game, const std::vector<fs::path>& roots, std::FILE* out,
                             platform::FileSystem& files) {
    // Covers the constructor as well as the run. Lines already printed stay in the output, but the
    // counts gathered so far are dropped for a summary of one unreadable.
    try {
        Checker c(game, out, files);
        return c.run(roots);
    } catch (const std::bad_alloc&) {
        std::fputs("not enough memory to check the game\n", out);
        CheckSummary s;
        s.unresolved = s.unreadable = 1;
        return s;
    }
}

int runCheck(const CheckOptions& o, std::FILE* out, platform::FileSystem& files) {
    const fs::path game = o.game.empty() ? fs::path(".") : fs::path(o.game);
    const std::vector<fs::path> roots(o.paths.begin(), o.paths.end());
    const CheckSummary s = checkReferences(game, roots, out, files);
    std::fprintf(out, "%s\n", summaryLine(s).c_str());
    // One test is enough, since unresolved already contains the files that could not be read.
    return s.unresolved == 0 ? 0 : 1;
}

}  // namespace vantrel::cli
