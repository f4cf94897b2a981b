// A scratch game folder per test and the built vantrel-cli run in it, for the program's tests.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace cli_test {

namespace fs = std::filesystem;

struct Outcome {
    int rc = -1;
    std::string out, err;
};

inline std::string readAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void writeAll(const fs::path& p, const std::string& bytes) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
}

// A folder of the running test's own, named after the process and the test, empty at the start and removed
// afterwards.
class ScratchFolder {
public:
    explicit ScratchFolder(const std::string& prefix)
        : path_(fs::temp_directory_path() / (prefix + "-" + std::to_string(::getpid()) + "-" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name())) {
        fs::remove_all(path_);
        fs::create_directories(path_);
    }
    ~ScratchFolder() { fs::remove_all(path_); }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

// vantrel-cli started in `dir` with these arguments, its standard input from /dev/null, its output and errors
// into the files named, `env` added to its environment (NAME=VALUE); returns its process.
inline pid_t spawnCli(const fs::path& dir, const std::vector<std::string>& args, const fs::path& out = "/dev/null",
                      const fs::path& err = "/dev/null", const std::vector<std::string>& env = {}) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (::chdir(dir.c_str()) != 0) ::_exit(127);
        for (const std::string& e : env) ::putenv(const_cast<char*>(e.c_str()));
        const int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int n = ::open("/dev/null", O_RDONLY);
        ::dup2(n, 0), ::dup2(o, 1), ::dup2(e, 2);
        std::vector<char*> argv = {const_cast<char*>(VANTREL_CLI_PROGRAM)};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(VANTREL_CLI_PROGRAM, argv.data());
        ::_exit(127);
    }
    return pid;
}

// A game folder of its own per test, removed afterwards.
class Game : public ::testing::Test {
protected:

    fs::path at(const std::string& rel) const { return dir_ / rel; }
    void put(const std::string& rel, const std::string& bytes) const { writeAll(at(rel), bytes); }
    std::string get(const std::string& rel) const { return readAll(at(rel)); }

    // Runs vantrel-cli in the game folder with these arguments.
    Outcome cli(const std::vector<std::string>& args) const { return finish(start(args)); }

    // Starts vantrel-cli in the game folder; finish() waits for it. `tag` tells several at once apart.
    // `env` adds NAME=VALUE settings to its environment.
    pid_t start(const std::vector<std::string>& args, const std::string& tag = "",
                const std::vector<std::string>& env = {}) const {
        return spawnCli(dir_, args, dir_ / (".stdout" + tag), dir_ / (".stderr" + tag), env);
    }
    Outcome finish(pid_t pid, const std::string& tag = "") const {
        const fs::path out = dir_ / (".stdout" + tag), err = dir_ / (".stderr" + tag);
        int status = 0;
        ::waitpid(pid, &status, 0);
        Outcome r;
        r.rc = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        r.out = readAll(out);
        r.err = readAll(err);
        fs::remove(out);
        fs::remove(err);
        return r;
    }

    // Every file below the game folder with its bytes.
    std::map<std::string, std::string> snapshot() const {
        std::map<std::string, std::string> m;
        for (const auto& e : fs::recursive_directory_iterator(dir_))
            if (e.is_regular_file()) m[fs::relative(e.path(), dir_).string()] = readAll(e.path());
        return m;
    }

    ScratchFolder scratch_{"vantrel-cli-test"};
    const fs::path dir_ = scratch_.path();
};

}  // namespace cli_test
