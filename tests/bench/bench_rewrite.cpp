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

std::string sedOutput() {
    std::ifstream f(files().out, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

// The schema on the headless backend with the definition loaded through "Load" and the target folder made by
// "Devices", ready for "GO!": what the user has in front of them before pressing it.
struct LoadedProgram {
    platform::headless::HeadlessPlatform host;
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
               schema->DefinitionMemo->controller().store().lineCount() == bench::definitionLines(definition());
    }
    // The next file dialog of this kind puts these bytes into its buffer.
    void answer(std::string bytes, bool save) {
        host.answerDialog = [bytes, save](platform::FileDialogRequest& r) {
            if (r.save != save) return false;
            std::memset(r.file.data(), 0, r.file.size());
            std::memcpy(r.file.data(), bytes.data(), std::min(bytes.size(), r.file.size()));
            return true;
        };
    }
};

// The whole press of "GO!", as the program does it: the editor's text through its data point, the replace,
// the hubs' copies along the links, the list's new entry and its text form written by the save.
void BM_GoPress(benchmark::State& state) {
    LoadedProgram p;
    if (!p.ready()) return state.SkipWithError("the definition did not load, or the folders are not as expected");
    for (auto _ : state) p.host.buttonByText("GO!")->click();
    if (!runSed()) return state.SkipWithError("sed did not run");
    if (p.host.files[p.outPath] != sedOutput() + "\r\n")
        state.SkipWithError("the saved file is not sed's output followed by CR LF");
    state.SetBytesProcessed(static_cast<std::int64_t>(definition().size()));
}

// The same three steps called directly, without the links: the join, the replace, one entry's text form.
void BM_RewriteSteps(benchmark::State& state) {
    LoadedProgram p;
    if (!p.ready()) return state.SkipWithError("the definition did not load");
    for (auto _ : state) {
        TData text = p.schema->DefinitionMemo->text(0);
        TData result = TData::str(replaceAll(text.sdata, kSource, kTarget));
        THIStrList list("DefinitionList", p.host);
        list.doAdd(result, 0);
        benchmark::DoNotOptimize(list.textForm().data());
    }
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
                    benchmark::RegisterBenchmark("RewriteSteps", BM_RewriteSteps)})
        b->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->Iterations(1)
            ->Repetitions(gSmoke ? 1 : 5)
            ->ComputeStatistics("min", minimum);
    return true;
}();

}  // namespace
