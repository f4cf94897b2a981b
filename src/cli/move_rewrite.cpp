// Streaming one file of a moved module into its copy, its module's folder rewritten.
#include "cli/move_rewrite.h"

#include <memory>
#include <new>
#include <system_error>

#include "cli/definition_scan.h"
#include "cli/module_index.h"
#include "game/definition_rule.h"

namespace vantrel::cli {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kPart = std::size_t{1} << 20;

enum class Streamed { Done, HoldsNul, Failed };

// The file read in parts of 1 MB and rewritten into `out` as it comes; a NUL byte stops it (the file is
// then no definition to rewrite).
Streamed rewriteStream(platform::OpenFile& in, platform::OpenFile& out, const std::string& label,
                       const RewriteRule& rule, RewriteOutcome& o, platform::FileError& e) {
    auto put = [&](std::string_view p) {
        while (!e && !p.empty()) {
            std::size_t wrote = 0;
            e = out.write(p.data(), p.size(), wrote);
            p.remove_prefix(wrote);
        }
        return !e;
    };
    LetterCaseScan cases(rule.search, label, rule.namesIgnoreCase);
    KeptTailReplace replace(rule.search, rule.replacement, rule.keep, put);
    std::vector<char> part(kPart);
    std::string folding;  // with names that ignore letter case: the text not yet folded, cut after a line
    for (std::size_t got = 1; got != 0;) {
        e = in.read(part.data(), part.size(), got);
        if (e) return Streamed::Failed;
        const std::string_view piece(part.data(), got);
        if (game::definitionRule(piece) == game::NotADefinition::HoldsNul) return Streamed::HoldsNul;
        cases.feed(piece);
        if (!rule.namesIgnoreCase) {
            if (!replace.feed(piece)) return Streamed::Failed;
            continue;
        }
        // A name holds no line break: folded up to the last one, no spelling of it is cut.
        folding.append(piece);
        const std::size_t cut = got == 0 ? folding.size() : folding.rfind('\n') + 1;
        std::string ready = folding.substr(0, cut);
        folding.erase(0, cut);
        foldLetterCase(ready, rule.search);
        if (!replace.feed(ready)) return Streamed::Failed;
    }
    if (!replace.finish()) return Streamed::Failed;
    o.said.insert(o.said.end(), cases.found.begin(), cases.found.end());
    e = out.close();
    return e ? Streamed::Failed : Streamed::Done;
}

RewriteOutcome failed(RewriteOutcome o, const fs::path& what, std::string why) {
    o.ok = false;
    o.what = what.string();
    o.why = std::move(why);
    return o;
}

}  // namespace

RewriteOutcome rewriteModuleFile(platform::FileSystem& fs, const fs::path& from, const fs::path& to,
                                 const RewriteRule& rule) {
    RewriteOutcome o;
    try {
        platform::FileError e;
        std::unique_ptr<platform::OpenFile> in = fs.open(from.string(), platform::FileAccess::Read,
                                                         platform::FileShare::Read, platform::FileCreation::OpenExisting, e);
        if (!in) return failed(std::move(o), from, "cannot read: " + e.reason);
        std::unique_ptr<platform::OpenFile> out = fs.open(to.string(), platform::FileAccess::Write,
                                                          platform::FileShare::None, platform::FileCreation::CreateNew, e);
        if (!out) return failed(std::move(o), to, "cannot write: " + e.reason);
        const Streamed s = rewriteStream(*in, *out, from.generic_string(), rule, o, e);
        if (s == Streamed::Failed) return failed(std::move(o), from, "cannot copy it: " + e.reason);
        o.rewritten = s == Streamed::Done;
        if (s == Streamed::HoldsNul) {
            // The editor would cut its lines; a move copies it as it is and says so.
            out.reset();
            std::error_code ec;
            if (!fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec) || ec)
                return failed(std::move(o), from, "cannot copy it: " + ec.message());
            o.said.push_back(from.string() + ": holds NUL bytes, not a definition; copied as it is");
        }
        o.ok = true;
        return o;
    } catch (const std::bad_alloc&) {
        return failed(std::move(o), from, "not enough memory");
    }
}

}  // namespace vantrel::cli
