// "GO!"'s rewrite of a huge definition beside GNU sed doing the same literal replacement on the same file.
// Each is best of several single runs (the statistic "min"); --smoke makes it one run on a 1 MB text.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "../winbench/definition_text.h"
#include "platform/headless/headless_platform.h"
#include "runtime/line_text.h"
#include "text/text_source.h"
#include "shell/schema.h"

extern char** environ;

using namespace vantrel;
namespace fs = std::filesystem;

namespace {

const char kSource[] = "Pistol.rte/";
const char kTarget[] = "Base.rte/Devices/Pistol.rte/";
const char kSedScript[] = "s|Pistol\\.rte/|Base.rte/Devices/Pistol.rte/|g";

// Registration runs before main() has looked at the arguments, so the smoke switch is read here.
bool smokeRun() {
    std::ifstream f("/proc/self/cmdline", std::ios::binary);
    std::string arg;
    while (std::getline(f, arg, '\0'))
        if (arg == "--smoke") return true;
    return false;
}

const bool gSmoke = smokeRun();

const std::string& definition() {
    static const std::string t = bench::definitionFile(gSmoke ? (1u << 20) : (100u << 20));
    return t;
}

// The definition on disk for sed, in a folder of this process's own, removed at exit.
struct Files {
    fs::path dir, in, out;
    Files() {
        dir = fs::temp_directory_path() / ("vantrel-bench-" + std::to_string(getpid()));
        fs::create_directories(dir);
        in = dir / "Pistol.ini";
        out = dir / "rewritten.ini";
        std::ofstream(in, std::ios::binary).write(definition().data(), static_cast<std::streamsize>(definition().size()));
    }
    ~Files() {
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    }
};

const Files& files() {
    static const Files f;
    return f;
}

// sed < in > out under the C locale, so bytes above 127 are plain bytes; true when it ran and exited with 0.
bool runSed() {
    posix_spawn_file_actions_t io;
    posix_spawn_file_actions_init(&io);
    posix_spawn_file_actions_addopen(&io, 0, files().in.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&io, 1, files().out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<std::string> env = {"LC_ALL=C"};
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "LC_ALL=", 7) != 0) env.emplace_back(*e);
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    char sed[] = "sed", script[sizeof kSedScript];
    std::memcpy(script, kSedScript, sizeof kSedScript);
    char* argv[] = {sed, script, nullptr};
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, "sed", &io, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&io);
    int status = 0;
    return rc == 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The process's resident set and its peak since the last reset, in bytes (Linux /proc). The reset makes the peak
// the current resident set, so the peak read after a step is the most that step held at once.
long statusBytes(const char* key) {
    std::ifstream f("/proc/self/status");
    std::string line;
    const std::size_t n = std::strlen(key);
    while (std::getline(f, line))
        if (line.compare(0, n, key) == 0 && line.size() > n && line[n] == ':') return std::stol(line.substr(n + 1)) * 1024;
    return -1;
}
void resetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

std::string sedOutput() {
    std::ifstream f(files().out, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

// The in-memory disk, except that what is written to a file is only counted and hashed: a press measured on it
// pays for the program's own work and memory, not for the test disk growing a string of the saved bytes.
class CountingDisk : public platform::headless::HeadlessFileSystem {
public:
    std::uint64_t written = 0;

    // A hash of the bytes taken eight at a time, the same however they are cut into writes.
    struct Hash {
        std::uint64_t h = 1469598103934665603ull, word = 0;
        unsigned filled = 0;
        void add(std::string_view bytes) {
            std::size_t i = 0;
            while (filled && i < bytes.size()) addByte(static_cast<unsigned char>(bytes[i++]));
            for (; i + 8 <= bytes.size(); i += 8) {
                std::uint64_t w;
                std::memcpy(&w, bytes.data() + i, 8);
                h = (h ^ w) * 1099511628211ull;
            }
            while (i < bytes.size()) addByte(static_cast<unsigned char>(bytes[i++]));
        }
        void addByte(unsigned char c) {
            word |= static_cast<std::uint64_t>(c) << (8 * filled);
            if (++filled == 8) {
                h = (h ^ word) * 1099511628211ull;
                word = 0;
                filled = 0;
            }
        }
        std::uint64_t value() const { return (h ^ word ^ filled) * 1099511628211ull; }
    } hash;

    static std::uint64_t hashOf(std::string_view bytes) {
        Hash h;
        h.add(bytes);
        return h.value();
    }

    std::unique_ptr<platform::OpenFile> open(const std::string& path, platform::FileAccess access,
                                             platform::FileShare share, platform::FileCreation creation,
                                             platform::FileError& error) override {
        auto file = HeadlessFileSystem::open(path, access, share, creation, error);
        if (!file || access != platform::FileAccess::Write) return file;
        written = 0;
        hash = Hash{};
        return std::make_unique<Counted>(*this, std::move(file));
    }

private:
    // The disk's own file for everything but the bytes written.
    class Counted : public platform::OpenFile {
    public:
        Counted(CountingDisk& disk, std::unique_ptr<platform::OpenFile> file) : disk_(disk), file_(std::move(file)) {}
        platform::FileType type() override { return file_->type(); }
        platform::FileError size(std::uint64_t& size) override { return file_->size(size); }
        platform::FileError read(char* into, std::size_t want, std::size_t& got) override {
            return file_->read(into, want, got);
        }
        platform::FileError write(const char* bytes, std::size_t n, std::size_t& wrote) override {
            disk_.written += n;
            disk_.hash.add(std::string_view(bytes, n));
            wrote = n;
            return {};
        }
        platform::FileError cutHere() override { return file_->cutHere(); }
        platform::FileError flush() override { return file_->flush(); }
        platform::FileError linkCount(std::uint32_t& links) override { return file_->linkCount(links); }
        platform::FileError finalPath(std::string& path) override { return file_->finalPath(path); }
        platform::FileError close() override { return file_->close(); }

    private:
        CountingDisk& disk_;
        std::unique_ptr<platform::OpenFile> file_;
    };
};

struct BenchPlatform : platform::headless::HeadlessPlatform {
    CountingDisk counting;
    bool countOnly = false;
    platform::FileSystem& fileSystem() override {
        return countOnly ? static_cast<platform::FileSystem&>(counting) : disk;
    }
};

// The schema on the headless backend with the definition loaded through "Load" and the target folder made by
// "Devices", ready for "GO!": what the user has in front of them before pressing it.
struct LoadedProgram {
    BenchPlatform host;
    std::unique_ptr<TClassMainForm_160FAB8> schema;
    const std::string inPath = "C:\\Game\\Mods\\Pistol.rte\\Pistol.ini";
    const std::string outPath = "C:\\Game\\Base.rte\\Devices\\Pistol.rte\\Pistol.ini";

    LoadedProgram() {
        GlobalVarTable::resetForTests();
        schema = std::make_unique<TClassMainForm_160FAB8>(host);
        schema->MainForm->start();
        host.files[inPath] = definition();
        answer(inPath + '\0' + '\0', false);
        host.buttonByText("Load")->click();
        host.files.erase(inPath);  // the loaded copy is the editor's; a second one would only swell the peak
        host.buttonByText("Devices")->click();
        answer(outPath + '\0', true);
    }
    ~LoadedProgram() {
        host.mainWindow->requestClose();
        schema.reset();
        Runtime::setLive(false);
    }
    bool ready() const {
        return host.editById(kIdSourceFolderEdit)->text() == kSource &&
               host.editById(kIdTargetFolderEdit)->text() == kTarget &&
               schema->DefinitionMemo->controller().store().joinedSize() == definition().size();
    }
    // The next file dialog of this kind puts these bytes into its buffer.
    void answer(std::string bytes, bool save) {
        host.answerDialog = [bytes, save](platform::DialogBuffer& r) {
            if (r.save != save) return false;
            std::memset(r.file.data(), 0, r.file.size());
            std::memcpy(r.file.data(), bytes.data(), std::min(bytes.size(), r.file.size()));
            return true;
        };
    }
};

// The whole press of "GO!", as the program does it: the editor's text through its data point, the replace,
// the hubs' copies along the links, the list's new entry and its text form written by the save.
// Counters: the most the press held at once beyond what was resident before it (the result and anything
// transient, and on the test disk the saved file as one growing string), and the same beside the whole program
// after its load (the loaded text and its index included), both per byte of the file.
void goPress(benchmark::State& state, bool countOnly) {
    const double size = static_cast<double>(definition().size());
    resetPeak();
    const long empty = statusBytes("VmRSS");
    LoadedProgram p;
    if (!p.ready()) return state.SkipWithError("the definition did not load, or the folders are not as expected");
    p.host.countOnly = countOnly;
    const long loaded = statusBytes("VmRSS");
    resetPeak();
    for (auto _ : state) p.host.buttonByText("GO!")->click();
    const long peak = statusBytes("VmHWM");
    state.counters["press_peak_per_size"] = static_cast<double>(peak - loaded) / size;
    state.counters["program_peak_per_size"] = static_cast<double>(peak - empty) / size;
    if (!runSed()) return state.SkipWithError("sed did not run");
    const std::string expected = sedOutput() + "\r\n";
    if (countOnly ? p.host.counting.written != expected.size() ||
                        p.host.counting.hash.value() != CountingDisk::hashOf(expected)
                  : p.host.files[p.outPath] != expected)
        state.SkipWithError("the saved file is not sed's output followed by CR LF");
    state.SetBytesProcessed(static_cast<std::int64_t>(definition().size()));
}

// The whole press of "GO!", as the program does it: the editor's text through its data point, the replace,
// the hubs along the links, the list's new entry, the save dialog and the save, onto the in-memory test disk.
void BM_GoPress(benchmark::State& state) { goPress(state, false); }
// The same onto a disk that only counts what is written.
void BM_GoPressCountingDisk(benchmark::State& state) { goPress(state, true); }

// The same steps called directly, without the links: the editor's text read in place, the replace in one pass
// into blocks, and the entry's text form handed piece by piece to a writer that only counts (the save's floor
// without a disk).
void BM_RewriteSteps(benchmark::State& state) {
    LoadedProgram p;
    if (!p.ready()) return state.SkipWithError("the definition did not load");
    std::size_t written = 0;
    for (auto _ : state) {
        const TData text = p.schema->DefinitionMemo->text(0);
        BlockWriter out(text.textSize());
        PieceReplacer replacer(kSource, kTarget, {}, out);
        text.forEachChunk([&](std::string_view piece) {
            replacer.feed(piece);
            return true;
        });
        replacer.finish();
        const std::vector<TData> entries = {TData::text(std::make_shared<BlockText>(std::move(out).take()))};
        written = 0;
        putLinesText(entries, [&](std::string_view piece) {
            written += piece.size();
            return true;
        });
    }
    benchmark::DoNotOptimize(written);
    state.SetBytesProcessed(static_cast<std::int64_t>(definition().size()));
}

void BM_Sed(benchmark::State& state) {
    files();  // written before the clock runs
    for (auto _ : state)
        if (!runSed()) return state.SkipWithError("sed did not run (is GNU sed installed?)");
    state.SetBytesProcessed(static_cast<std::int64_t>(definition().size()));
}

double minimum(const std::vector<double>& v) {
    double m = v.empty() ? 0 : v[0];
    for (double x : v) m = std::min(m, x);
    return m;
}

// Wall-clock time (sed runs in a child process), single runs, and the best of them beside mean and median.
const bool gRegistered = [] {
    for (auto* b : {benchmark::RegisterBenchmark("Sed", BM_Sed), benchmark::RegisterBenchmark("GoPress", BM_GoPress),
                    benchmark::RegisterBenchmark("GoPressCountingDisk", BM_GoPressCountingDisk),
                    benchmark::RegisterBenchmark("RewriteSteps", BM_RewriteSteps)})
        b->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->Iterations(1)
            ->Repetitions(gSmoke ? 1 : 5)
            ->ComputeStatistics("min", minimum);
    return true;
}();

}  // namespace
