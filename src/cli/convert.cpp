// The convert command, file by file.
#include "cli/convert.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <limits>
#include <new>
#include <optional>
#include <set>
#include <vector>

#include "cli/check.h"
#include "cli/file_checks.h"
#include "cli/index_rule.h"
#include "cli/move.h"
#include "cli/output_files.h"
#include "cli/progress.h"
#include "cli/unified_diff.h"
#include "files/file_policy.h"

namespace vantrel::cli {

namespace {

// A FILE that passed the checks, waiting for its write.
struct Checked {
    std::string file;
    std::unique_ptr<Window> window;  // loaded and pressed; null when it was let go
    std::string line, search, target, name;
    bool nothingToRewrite = false;
    std::uint64_t kept = 0;  // occurrences kept because they already end the target folder
};

// The parts the keep rule reads the editor's text in.
constexpr std::size_t kScanPart = std::size_t{1} << 20;

class Conversion {
public:
    Conversion(const std::string& program, const Options& options, Host& host)
        : program_(program),
          o_(options),
          h_(host),
          // Standard output carries the data when there is any (the converted text, the diffs);
          // the include lines then go to standard error.
          reports_(options.dryRun || options.output == Output::StandardOutput ? host.err : host.out),
          progress_(host.err, host.progress && options.files.size() > 1),
          files_(*host.fs) {}

    // The index is locked, read and checked and every FILE read and checked before the first write.
    int run() {
        std::string index;
        IndexLock lock;
        if (o_.index && !readIndex(lock, index)) return 1;
        std::vector<Checked> checked;
        for (std::size_t k = 0; k < o_.files.size(); ++k) {
            progress_.show(k + 1, o_.files.size(), escaped(o_.files[k]));
            Checked c;
            c.file = o_.files[k];
            // One window at a time: the window's named values are shared by all windows of a process.
            if (!checked.empty()) checked.back().window.reset();
            if (guarded(c.file, [&] { return check(c); })) checked.push_back(std::move(c));
        }
        // The one FILE of a run is written from the window it was checked in; others load again.
        if (checked.size() > 1) checked.back().window.reset();
        std::vector<std::string> lines;
        for (std::size_t k = 0; k < checked.size(); ++k) {
            progress_.show(k + 1, checked.size(), escaped(checked[k].file));
            if (!guarded(checked[k].file, [&] { return write(checked[k]); })) continue;
            if (o_.index)
                lines.push_back(std::move(checked[k].line));
            else
                report(checked[k].line);
        }
        progress_.clear();
        if (o_.index) updateIndex(index, lines);
        return failed_ ? 1 : 0;
    }

private:
    void fail(const std::string& what, const std::string& reason) {
        progress_.clear();
        std::fprintf(h_.err, "%s: %s: %s\n", program_.c_str(), escaped(what).c_str(), reason.c_str());
        failed_ = true;
    }
    // A warning goes to standard error, beside the data and the reports.
    void warn(const std::string& line) {
        progress_.clear();
        std::fprintf(h_.err, "%s: warning: %s\n", program_.c_str(), line.c_str());
    }
    void report(const std::string& line) {
        progress_.clear();
        std::fprintf(reports_, "%s\n", line.c_str());
    }
    bool writeBytes(std::string_view bytes) {
        return bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), h_.out) == bytes.size();
    }
    platform::FileReadResult read(const std::string& path) {
        return files::readWholeFile(*h_.fs, path, std::numeric_limits<std::uint64_t>::max());
    }
    // Why a file could not be read; for a path that names no file, what the system says of it.
    std::string readReason(const platform::FileReadResult& r, const std::string& path) const {
        if (!r.reason.empty()) return r.reason;
        if (r.status == platform::FileReadResult::Status::TooLarge)
            return "it holds " + std::to_string(r.size) + " bytes, more than the editor takes";
        if (files::namesDevice(path)) return "it names a device, not a file";
        const platform::PathFacts facts = h_.fs->facts(path);
        if (facts.error) return facts.error.reason;
        return facts.folder ? "it is a folder" : "it is not a file on a disk";
    }

    static std::string saveReason(const platform::FileWriteResult& r) {
        if (r.namesDevice) return "it names a device, not a file";
        return r.reason.empty() ? "the write was given up" : r.reason;
    }

    std::string outputPath(const std::string& file, const std::string& name) const {
        if (o_.output == Output::InPlace) return file;
        return joinPath(o_.outDir, name, h_.pathSeparator);
    }

    // Runs one step for `what`; memory running out in it fails that file alone (what was written for
    // it is removed by the save).
    template <class Step>
    bool guarded(const std::string& what, Step step) {
        noMemory_ = false;
        try {
            if (step()) return true;
        } catch (const std::bad_alloc&) {
            noMemory_ = true;
        }
        if (noMemory_) fail(what, "not enough memory");
        return false;
    }

    // The index, locked for the whole run, read whole and checked to be a definition that can be
    // written.
    bool readIndex(IndexLock& lock, std::string& index) {
        const std::string& path = *o_.index;
        return guarded(path, [&] {
            std::string reason;
            if (!o_.dryRun && !files::namesDevice(path) && identityOf(path) && !lock.acquire(path, reason)) {
                fail(path, reason);
                return false;
            }
            platform::FileReadResult r = read(path);
            if (r.status != platform::FileReadResult::Status::Ok) {
                fail(path, "cannot read the index: " + readReason(r, path));
                return false;
            }
            DefinitionScan scan({}, {});
            scan.feed(r.bytes.view());
            const std::string why = notADefinition(scan.nuls, scan.controls);
            if (!why.empty()) {
                fail(path, why);
                return false;
            }
            if (!o_.dryRun && h_.fs->facts(path).readOnly) {
                fail(path, "cannot save the index: " + h_.fs->reasonFor(platform::FileErrorKind::AccessDenied));
                return false;
            }
            index = std::string(r.bytes.view());
            return true;
        });
    }

    // One FILE on a fresh window: Load, the category button, "Device.ini"; then FILE's own bytes
    // read and checked. True when it is a definition that can be written.
    bool check(Checked& c) {
        const std::string& file = c.file;
        std::string dialog, reason;
        if (!o_.source && liesInTheRoot(file)) {
            fail(file, "it lies directly in the root folder: there is no folder to take as the source");
            return false;
        }
        if (!h_.dialogPath(file, dialog, reason)) {
            fail(file, reason);
            return false;
        }
        const std::optional<FileIdentity> id = identityOf(file);
        if (id && !id->folder && !id->regular && !files::namesDevice(file)) {
            fail(file, "cannot read: it is not a regular file");
            return false;
        }
        c.window = h_.newWindow(files_);
        const platform::FileReadResult loaded = c.window->load(file, dialog);
        if (loaded.status != platform::FileReadResult::Status::Ok) {
            fail(file, "cannot read: " + readReason(loaded, file));
            return false;
        }
        if (o_.source) c.window->typeSourceFolder(*o_.source);
        c.window->press(o_.category);
        c.line = c.window->pressIncludeLine();
        c.search = c.window->sourceFolder();
        c.target = c.window->targetFolder();
        c.name = c.window->fileName();
        DefinitionScan scan(c.search, keptPrefix(c.search, c.target));
        if (!scanFile(file, scan, id ? id->size : 0)) return false;
        const std::string why = notADefinition(scan.nuls, scan.controls);
        if (!why.empty()) {
            fail(file, why);
            return false;
        }
        c.nothingToRewrite = scan.toRewrite == 0;
        c.kept = scan.kept;
        return true;
    }

    // FILE's bytes as they are on the disk (the editor's load cuts lines at a NUL), read in parts.
    bool scanFile(const std::string& file, DefinitionScan& scan, std::uint64_t size) {
        platform::FileError e;
        std::unique_ptr<platform::OpenFile> f = h_.fs->open(file, platform::FileAccess::Read, platform::FileShare::Read,
                                                            platform::FileCreation::OpenExisting, e);
        std::vector<char> part(std::size_t{1} << 20);
        std::size_t got = 1;
        while (f && !e && got != 0) {
            e = f->read(part.data(), part.size(), got);
            if (!e) scan.feed(std::string_view(part.data(), got));
        }
        scan.finish();
        if (!f || e) {
            fail(file, "cannot read: " + e.reason);
            return false;
        }
        if (scan.bytes != size) {
            // A file of /proc says it is empty and is not; one being written changes under us.
            fail(file, "cannot read: it reads " + std::to_string(scan.bytes) + " bytes where its size says " +
                           std::to_string(size) + ": it is not a file at rest on a disk");
            return false;
        }
        return true;
    }

    // "GO!" and its save for one checked FILE; a FILE with nothing to rewrite keeps its bytes.
    bool write(Checked& c) {
        const std::string& file = c.file;
        if (!c.window) {
            std::string dialog, reason;
            c.window = h_.newWindow(files_);
            if (!h_.dialogPath(file, dialog, reason) ||
                c.window->load(file, dialog).status != platform::FileReadResult::Status::Ok) {
                fail(file, "cannot read it again: it changed while the others were read");
                return false;
            }
            if (o_.source) c.window->typeSourceFolder(*o_.source);
            c.window->press(o_.category);
        }
        std::string path;
        if (o_.output != Output::StandardOutput) {
            path = outputPath(file, c.name);
            if (!written_.insert(path).second) {
                fail(file, "its output " + path + " is written by an earlier FILE");
                return false;
            }
        }
        const bool done = o_.dryRun ? showDiff(c, path) : writeOut(c, path);
        c.window.reset();
        if (done && c.kept != 0)
            warn(escaped(file) + ": " + std::to_string(c.kept) +
                 (c.kept == 1 ? " occurrence of " : " occurrences of ") + escaped(c.search) +
                 " already in the target folder " + escaped(c.target) + ", left as " +
                 (c.kept == 1 ? "it is" : "they are"));
        if (done && c.nothingToRewrite) report(escaped(file) + ": nothing to rewrite");
        return done;
    }

    // The result of FILE into the sink, or saved at path when there is none: what "GO!" saves or,
    // with nothing to rewrite, the editor's text as it is. False when that was told as failed.
    bool deliver(Checked& c, const std::string& path, const OutputFiles::Sink& sink) {
        if (c.nothingToRewrite) return deliverUnchanged(c, path, sink);
        if (sink)
            files_.streamTo(sink);
        else
            files_.saveTo(path);
        std::function<bool()> keep;
        std::optional<DefinitionScan> kept;
        if (c.kept != 0) {
            // The keep rule's answers for the text "GO!" reads, asked by the replacer in order.
            kept.emplace(c.search, keptPrefix(c.search, c.target), true);
            c.window->forEachTextPiece([&](std::string_view piece) {
                for (std::size_t at = 0; at < piece.size(); at += kScanPart) kept->feed(piece.substr(at, kScanPart));
            });
            kept->finish();
            keep = [&kept] { return kept->nextKept(); };
        }
        const Window::GoOutcome told = c.window->pressGo(OutputFiles::kSaveName, keep);
        if (told.noMemory) {
            noMemory_ = true;
            return false;
        }
        if (!told.failure) return true;
        const std::string reason = told.failure->reason.empty() ? "the write was given up" : told.failure->reason;
        fail(c.file, (sink ? "cannot write to standard output: " : "cannot save " + path + ": ") + reason);
        return false;
    }

    // A FILE with nothing to rewrite goes out byte for byte: its own bytes, read again from the disk
    // (the editor's text would end every line with the CR LF that "GO!" saves).
    bool deliverUnchanged(Checked& c, const std::string& path, const OutputFiles::Sink& sink) {
        std::string reason;
        bool readFailed = false;
        auto produce = [&](const PieceWriter& put) {
            try {
                return copyFileBytes(c.file, put, readFailed, reason);
            } catch (const std::bad_alloc&) {
                noMemory_ = true;  // the save is given up and removes its new file
                return false;
            }
        };
        if (o_.output == Output::InPlace) return true;
        if (sink) {
            std::string writeReason;
            if (produce([&](std::string_view p) { return sink(p, writeReason); }) || noMemory_) return !noMemory_;
            fail(c.file, readFailed ? "cannot read it again: " + reason
                                    : "cannot write to standard output: " + writeReason);
            return false;
        }
        const platform::FileWriteResult saved = files::saveFile(*h_.fs, path, produce);
        if (noMemory_) return false;
        if (readFailed) fail(c.file, "cannot read it again: " + reason);
        else if (!saved.ok) fail(c.file, "cannot save " + path + ": " + saveReason(saved));
        return saved.ok && !readFailed;
    }

    // FILE's bytes in parts into put; false when the read or a write failed (readFailed tells which).
    bool copyFileBytes(const std::string& file, const PieceWriter& put, bool& readFailed, std::string& reason) {
        platform::FileError e;
        std::unique_ptr<platform::OpenFile> f = h_.fs->open(file, platform::FileAccess::Read, platform::FileShare::Read,
                                                            platform::FileCreation::OpenExisting, e);
        std::vector<char> part(std::size_t{1} << 20);
        for (std::size_t got = 1; f && !e;) {
            e = f->read(part.data(), part.size(), got);
            if (e || got == 0) break;
            if (!put(std::string_view(part.data(), got))) return false;
        }
        if (!f || e) {
            readFailed = true;
            reason = e.reason;
            return false;
        }
        return true;
    }

    bool writeOut(Checked& c, const std::string& path) {
        if (o_.output != Output::StandardOutput) return deliver(c, path, nullptr);
        const bool written = deliver(c, path, [this](std::string_view p, std::string& reason) {
            if (p.empty() || std::fwrite(p.data(), 1, p.size(), h_.out) == p.size()) return true;
            reason = std::strerror(errno);
            return false;
        });
        if (written && std::fflush(h_.out) != 0) {
            fail(c.file, std::string("cannot write to standard output: ") + std::strerror(errno));
            return false;
        }
        return written;
    }

    bool showDiff(Checked& c, const std::string& path) {
        std::string after;
        if (!deliver(c, path, [&after](std::string_view p, std::string&) {
                after.append(p);
                return true;
            }))
            return false;
        const platform::FileReadResult before = read(c.file);
        if (before.status != platform::FileReadResult::Status::Ok) {
            fail(c.file, "cannot read: " + readReason(before, c.file));
            return false;
        }
        writeBytes(unifiedDiff(before.bytes.view(), after, c.file, path.empty() ? "(standard output)" : path));
        return true;
    }

    void updateIndex(std::string& index, const std::vector<std::string>& lines) {
        const std::string before = index;
        std::vector<bool> added;
        for (const std::string& l : lines) added.push_back(appendLine(index, l));
        if (o_.dryRun) {
            writeBytes(unifiedDiff(before, index, *o_.index, *o_.index));
        } else if (index != before) {
            const platform::FileWriteResult saved = files::saveFile(*h_.fs, *o_.index, index);
            if (!saved.ok) {
                fail(*o_.index, "cannot save the index: " + saveReason(saved));
                for (const std::string& l : lines) report(l + " (not added)");
                return;
            }
        }
        for (std::size_t k = 0; k < lines.size(); ++k)
            report(lines[k] + (added[k] ? (o_.dryRun ? " (would be added)" : " (added)") : " (already present)"));
    }

    const std::string& program_;
    const Options& o_;
    Host& h_;
    std::FILE* reports_;
    Progress progress_;
    std::set<std::string> written_;
    OutputFiles files_;  // what the windows read and save through
    bool failed_ = false, noMemory_ = false;
};

// Names that would write one file twice, or over the index, or put lines of their own into the
// index: what is wrong, for a usage error; empty when there is nothing. Names are compared by what
// they point to, so that other spellings and links are found.
std::string refusedNames(const Options& o, const std::string& separators) {
    std::vector<std::string> names = o.files;
    if (o.index) names.push_back(*o.index);
    if (o.source) names.push_back(*o.source);
    if (o.output == Output::Directory) names.push_back(o.outDir);
    for (const std::string& n : names)
        if (holdsControlCharacters(n))
            return "the name \"" + escaped(n) + "\" holds a control character (a line break, an escape): refused";
    std::vector<std::optional<FileIdentity>> ids;
    for (const std::string& f : o.files) ids.push_back(identityOf(f));
    for (std::size_t a = 0; a < ids.size(); ++a)
        for (std::size_t b = a + 1; b < ids.size(); ++b)
            if (ids[a] && ids[b] && *ids[a] == *ids[b])
                return "FILEs " + o.files[a] + " and " + o.files[b] + " are one file";
    const std::optional<FileIdentity> index = o.index ? identityOf(*o.index) : std::nullopt;
    if (!index || o.output == Output::StandardOutput) return {};
    for (std::size_t k = 0; k < o.files.size(); ++k) {
        const std::string out =
            o.output == Output::InPlace
                ? o.files[k]
                : joinPath(o.outDir, std::filesystem::path(o.files[k]).filename().string(), separators);
        const std::optional<FileIdentity> id = identityOf(out);
        if (id && *id == *index)
            return "--index " + *o.index + " is also the output of FILE " + o.files[k] +
                   ": one would overwrite the other";
    }
    return {};
}

}  // namespace

int runCommandLine(const std::string& program, const std::vector<std::string>& args, Host& host) {
    const ParseResult p = parseArguments(args);
    switch (p.kind) {
        case ParseResult::Kind::Help:
            std::fputs(helpText(program, p.about).c_str(), host.out);
            return 0;
        case ParseResult::Kind::Version:
            std::fprintf(host.out, "%s %s\n", program.c_str(), kVersion);
            return 0;
        case ParseResult::Kind::UsageError:
            std::fprintf(host.err, "%s: %s\n%s", program.c_str(), p.error.c_str(), usageText(program, p.about).c_str());
            return 2;
        case ParseResult::Kind::Run:
            break;
    }
    if (p.command == cli::Command::Check) return runCheck(p.check, host.out, *host.fs);
    if (p.command == cli::Command::Move) {
        MoveHost m;
        m.fs = host.fs;
        m.out = host.out;
        m.err = host.err;
        m.progress = host.progress;
        m.atStep = host.atStep;
        m.namesIgnoreCase = host.namesIgnoreCase;
        // The moved module's references, looked up in the game folder it is now part of.
        m.checkMoved = [files = host.fs](const std::string& game, const std::string& moved, std::FILE* out) {
            const CheckSummary c = checkReferences(game, {moved}, out, *files);
            std::fprintf(
                out, "checked %s: %zu references, %s\n", escaped(moved).c_str(), c.references,
                c.unresolved == 0 ? "all resolve" : (std::to_string(c.unresolved) + " do not resolve").c_str());
        };
        return runMove(program, p.move, m);
    }
    const std::string refused = refusedNames(p.options, host.pathSeparator);
    if (!refused.empty()) {
        std::fprintf(host.err, "%s: %s\n%s", program.c_str(), refused.c_str(),
                     usageText(program, cli::Command::Convert).c_str());
        return 2;
    }
    try {
        return Conversion(program, p.options, host).run();
    } catch (const std::bad_alloc&) {
        std::fprintf(host.err, "%s: not enough memory\n", program.c_str());
        return 1;
    }
}

}  // namespace vantrel::cli
