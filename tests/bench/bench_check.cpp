// vantrel-cli check of a generated game the size of the base game and its add-ons: 3,000 definitions,
// 30,000 CopyOf, tens of thousands of file references (the aim: within 1 s). One run is one start of the
// program beside this benchmark program; --smoke makes the game a tenth of that.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/game_folder.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

bool smokeRun() {
    std::ifstream f("/proc/self/cmdline", std::ios::binary);
    for (std::string arg; std::getline(f, arg, '\0');)
        if (arg == "--smoke") return true;
    return false;
}

// The game folder, written once, removed at exit.
struct Game {
    fs::path dir = fs::temp_directory_path() / ("vantrel-bench-check-" + std::to_string(getpid()));
    vantrel::testdata::GameFolder g;
    Game() {
        vantrel::testdata::GameFolderOptions o;
        const bool smoke = smokeRun();
        o.modules = smoke ? 4 : 20;
        o.definitions = smoke ? 300 : 3000;
        o.copiesPerDefinition = 5;
        g = vantrel::testdata::writeGameFolder(dir, o);
    }
    ~Game() {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

const Game& game() {
    static const Game g;
    return g;
}

// The program built beside this one.
std::string cli() { return (fs::read_symlink("/proc/self/exe").parent_path() / "vantrel-cli").string(); }

void BM_CheckGame(benchmark::State& state) {
    const std::string program = cli(), dir = game().dir.string();
    for (auto _ : state) {
        posix_spawn_file_actions_t io;
        posix_spawn_file_actions_init(&io);
        posix_spawn_file_actions_addopen(&io, 1, "/dev/null", O_WRONLY, 0);
        char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>("check"), const_cast<char*>("--game"),
                        const_cast<char*>(dir.c_str()), nullptr};
        pid_t pid = 0;
        const int rc = posix_spawn(&pid, program.c_str(), &io, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&io);
        int status = 0;
        if (rc != 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("vantrel-cli check failed or found faults");
            break;
        }
    }
    state.counters["definitions"] = static_cast<double>(game().g.definitions.size());
    state.counters["copies"] = static_cast<double>(game().g.presets);
    state.counters["references"] = static_cast<double>(game().g.references);
}
BENCHMARK(BM_CheckGame)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3)->ReportAggregatesOnly(false);

}  // namespace
