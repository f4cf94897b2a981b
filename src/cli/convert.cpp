// The convert command, file by file.
#include "cli/convert.h"

#include <cerrno>
#include <cstring>
#include <limits>
#include <new>
#include <set>
#include <vector>

#include "cli/check.h"
#include "cli/index_rule.h"
#include "cli/unified_diff.h"
#include "workflow/file_policy.h"

namespace vantrel::cli {

namespace {

// One line on standard error that says which FILE is being converted, rewritten in place.
class Progress {
public:
    Progress(std::FILE* err, bool shown) : err_(err), shown_(shown) {}
    void show(std::size_t k, std::size_t n, const std::string& file) {
        if (!shown_) return;
        // Appended piece by piece: GCC 12 misreads "[" + s as an overlapping copy.
        std::string line = "[";
        line += std::to_string(k);
        line += '/';
        line += std::to_string(n);
        line += "] ";
        line += file;
        if (line.size() > kWidth) line = line.substr(0, kWidth - 3) + "...";
        clear();
        std::fputs(line.c_str(), err_);
        std::fflush(err_);
        width_ = line.size();
    }
    void clear() {
        if (width_ == 0) return;
        std::fprintf(err_, "\r%*s\r", static_cast<int>(width_), "");
        width_ = 0;
    }

private:
    static constexpr std::size_t kWidth = 79;
    std::FILE* err_;
    bool shown_;
    std::size_t width_ = 0;
};

class Command {
public:
    Command(const std::string& program, const Options& options, Host& host)
        : program_(program),
          o_(options),
          h_(host),
          // Standard output carries the data when there is any (the converted text, the diffs);
          // the include lines then go to standard error.
          reports_(options.dryRun || options.output == Output::StandardOutput ? host.err : host.out),
          progress_(host.err, host.progress && options.files.size() > 1) {}

    int run() {
        std::string index;
        if (o_.index) {
            platform::FileReadResult r = read(*o_.index);
            if (r.status != platform::FileReadResult::Status::Ok) {
                fail(*o_.index, "cannot read the index: " + readReason(r, *o_.index));
                return 1;
            }
            index = std::string(r.bytes.view());
        }
        std::vector<std::string> lines;
        for (std::size_t k = 0; k < o_.files.size(); ++k) {
            progress_.show(k + 1, o_.files.size(), o_.files[k]);
            std::string line;
            if (!convertOrSayWhy(o_.files[k], line)) continue;
            if (o_.index)
                lines.push_back(std::move(line));
            else
                report(line);
        }
        progress_.clear();
        if (o_.index) updateIndex(index, lines);
        return failed_ ? 1 : 0;
    }

private:
    void fail(const std::string& what, const std::string& reason) {
        progress_.clear();
        std::fprintf(h_.err, "%s: %s: %s\n", program_.c_str(), what.c_str(), reason.c_str());
        failed_ = true;
    }
    void report(const std::string& line) {
        progress_.clear();
        std::fprintf(reports_, "%s\n", line.c_str());
    }
    bool writeOut(std::string_view bytes) {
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
        std::string dir = o_.outDir;
        const char last = dir.back();
        if (last != '/' && h_.pathSeparator.find(last) == std::string::npos) dir += h_.pathSeparator.substr(0, 1);
        return dir + name;
    }

    // A FILE that memory does not suffice for fails alone; what was written for it is removed.
    bool convertOrSayWhy(const std::string& file, std::string& line) {
        noMemory_ = false;
        try {
            if (convert(file, line)) return true;
        } catch (const std::bad_alloc&) {
            noMemory_ = true;
        }
        if (noMemory_) fail(file, "not enough memory");
        return false;
    }

    // One FILE on a fresh window: Load, the category button, the include line, then "GO!" with
    // its save. True when it all succeeded; `line` is the include line.
    bool convert(const std::string& file, std::string& line) {
        std::string dialog, reason;
        if (!h_.dialogPath(file, dialog, reason)) {
            fail(file, reason);
            return false;
        }
        std::unique_ptr<Window> w = h_.newWindow();
        const platform::FileReadResult loaded = w->load(file, dialog);
        if (loaded.status != platform::FileReadResult::Status::Ok) {
            fail(file, "cannot read: " + readReason(loaded, file));
            return false;
        }
        if (o_.source) w->typeSourceFolder(*o_.source);
        w->press(o_.category);
        line = w->pressIncludeLine();
        const std::string search = w->sourceFolder(), target = w->targetFolder();

        // What "GO!" saves for one definition in a fresh window: the list's text form of its one
        // entry, the editor's text with the source folder replaced, followed by CR LF.
        // Memory running out half-way gives the save up, which then removes its new file.
        auto produce = [&](const PieceWriter& put) {
            try {
                StreamingReplace replace(search, target, put);
                bool ok = true;
                w->forEachTextPiece([&](std::string_view piece) {
                    if (ok) ok = replace.feed(piece);
                });
                return ok && replace.finish() && put("\r\n");
            } catch (const std::bad_alloc&) {
                noMemory_ = true;
                return false;
            }
        };

        std::string path;
        if (o_.output != Output::StandardOutput) {
            path = outputPath(file, w->fileName());
            if (!written_.insert(path).second) {
                fail(file, "its output " + path + " is written by an earlier FILE");
                return false;
            }
        }
        if (o_.dryRun) return showDiff(file, path, produce);
        if (o_.output == Output::StandardOutput) {
            const bool written = produce([this](std::string_view p) { return writeOut(p); });
            if (noMemory_) return false;
            if (!written || std::fflush(h_.out) != 0) {
                fail(file, std::string("cannot write to standard output: ") + std::strerror(errno));
                return false;
            }
            return true;
        }
        const platform::FileWriteResult saved = files::saveFile(*h_.fs, path, produce);
        if (noMemory_) return false;
        if (!saved.ok) {
            fail(file, "cannot save " + path + ": " + saveReason(saved));
            return false;
        }
        return true;
    }

    template <class Produce>
    bool showDiff(const std::string& file, const std::string& path, Produce& produce) {
        std::string after;
        produce([&after](std::string_view p) {
            after.append(p);
            return true;
        });
        if (noMemory_) return false;
        const platform::FileReadResult before = read(file);
        if (before.status != platform::FileReadResult::Status::Ok) {
            fail(file, "cannot read: " + readReason(before, file));
            return false;
        }
        writeOut(unifiedDiff(before.bytes.view(), after, file, path.empty() ? "(standard output)" : path));
        return true;
    }

    void updateIndex(std::string& index, const std::vector<std::string>& lines) {
        const std::string before = index;
        std::vector<bool> added;
        for (const std::string& l : lines) added.push_back(appendLine(index, l));
        if (o_.dryRun) {
            writeOut(unifiedDiff(before, index, *o_.index, *o_.index));
        } else if (index != before) {
            const platform::FileWriteResult saved =
                files::saveFile(*h_.fs, *o_.index, index);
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
    bool failed_ = false, noMemory_ = false;
};

}  // namespace

int runCommandLine(const std::string& program, const std::vector<std::string>& args, Host& host) {
    if (!args.empty() && args[0] == "check")
        return runCheck(program, std::vector<std::string>(args.begin() + 1, args.end()), host.out, host.err);
    const ParseResult p = parseArguments(args);
    switch (p.kind) {
        case ParseResult::Kind::Help:
            std::fputs(helpText(program).c_str(), host.out);
            return 0;
        case ParseResult::Kind::UsageError:
            std::fprintf(host.err, "%s: %s\n%s", program.c_str(), p.error.c_str(), usageText(program).c_str());
            return 2;
        case ParseResult::Kind::Run:
            break;
    }
    return Command(program, p.options, host).run();
}

}  // namespace vantrel::cli
