// Memory running out while a FILE is rewritten: that FILE fails alone, its half-written result is
// removed and the old output stays; the next FILE is converted.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <new>
#include <sstream>

#include "cli/convert.h"
#include "platform/posix/posix_file_system.h"
#include "files/file_policy.h"

namespace fs = std::filesystem;
using namespace vantrel;

namespace {

// A window whose text runs out of memory half-way when it holds a.ini; it has loaded whatever it is
// given.
class Window : public cli::Window {
public:
    explicit Window(platform::FileSystem& files) : files_(files) {}
    platform::FileReadResult load(const std::string& file, const std::string&) override {
        name_ = fs::path(file).filename().string();
        runsOut_ = name_ == "a.ini";
        platform::FileReadResult r;
        r.status = platform::FileReadResult::Status::Ok;
        return r;
    }
    void typeSourceFolder(const std::string&) override {}
    void press(cli::Category) override {}
    std::string sourceFolder() override { return "A.rte/"; }
    std::string targetFolder() override { return "T/"; }
    std::string fileName() override { return name_; }
    std::string pressIncludeLine() override { return "IncludeFile = T/" + name_; }
    void forEachTextPiece(const std::function<void(std::string_view)>& f) override {
        f("A.rte/x\r\n");
        if (runsOut_) throw std::bad_alloc();
    }
    // As the list's save does it: the rewritten text and CR LF into the new file, memory running
    // out on the way told in a box.
    GoOutcome pressGo(const std::string& saveAs, std::function<bool()>) override {
        GoOutcome told;
        try {
            const platform::FileWriteResult r = files::saveFile(files_, saveAs, [&](const files::PieceWriter& put) {
                bool ok = true;
                forEachTextPiece([&](std::string_view) { ok = put("T/x\r\n") && put("\r\n"); });
                return ok;
            });
            if (!r.ok) told.failure = platform::Failure{"save", saveAs, r.reason};
        } catch (const std::bad_alloc&) {
            told.noMemory = true;
        }
        return told;
    }

private:
    platform::FileSystem& files_;
    bool runsOut_ = false;
    std::string name_;
};

std::string readAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(OutOfMemory, TheFileFailsAloneAndItsOutputStaysAsItWas) {
    const fs::path dir = fs::temp_directory_path() / ("vantrel-cli-memory-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "out");
    std::ofstream(dir / "out" / "a.ini") << "old";
    // The FILEs are read from the disk as well, in the folder the command runs in.
    for (const char* f : {"x/a.ini", "y/b.ini"}) {
        fs::create_directories((dir / f).parent_path());
        std::ofstream(dir / f, std::ios::binary) << "A.rte/x\r\n";
    }
    const fs::path was = fs::current_path();
    fs::current_path(dir);
    platform::posix::PosixFileSystem files;
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    cli::Host host;
    host.fs = &files;
    host.newWindow = [](platform::FileSystem& files) { return std::make_unique<Window>(files); };
    host.dialogPath = [](const std::string& f, std::string& d, std::string&) { return d = f, true; };
    host.out = out;
    host.err = err;
    const int rc = cli::runCommandLine(
        "vantrel-cli", {"convert", "--devices", "--out", (dir / "out").string(), "x/a.ini", "y/b.ini"}, host);
    EXPECT_EQ(rc, 1);
    EXPECT_EQ(readAll(dir / "out" / "a.ini"), "old");
    EXPECT_EQ(readAll(dir / "out" / "b.ini"), "T/x\r\n\r\n");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / "out"), fs::directory_iterator()), 2) << "no file left half-written";
    std::rewind(err);
    char line[200] = {};
    ASSERT_NE(std::fgets(line, sizeof line, err), nullptr);
    EXPECT_STREQ(line, "vantrel-cli: x/a.ini: not enough memory\n");
    std::fclose(out);
    std::fclose(err);
    fs::current_path(was);
    fs::remove_all(dir);
}

}  // namespace
