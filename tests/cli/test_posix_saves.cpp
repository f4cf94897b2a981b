// The save on the POSIX file primitives: the rights, owner and group a saved file keeps, names the
// rule beside maps onto themselves, links to nothing, and vantrel-cli stopped by a signal in the
// middle of a big in-place save.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include "cli_game.h"
#include "platform/posix/posix_file_system.h"
#include "files/file_policy.h"
#include "files/save_lock.h"

namespace fs = std::filesystem;
using namespace vantrel;

namespace {

using cli_test::readAll;
using cli_test::writeAll;

// A definition as the game ships them: LF line ends, TABs, comments and an 8-bit letter.
const std::string kChunk =
    "AddDevice = HDFirearm\n\tPresetName = Pistol \xE9\n\t// the grip\n\tSpriteFile = ContentFile\n"
    "\t\tFilePath = Pistol.rte/Images/Gun.png\n\t/* heavy */ Mass = 3\n\tScriptPath = Pistol.rte/Gun.lua\n";

class PosixSaves : public ::testing::Test {
protected:
    PosixSaves() { writeAll(dir_ / "Pistol.rte" / "Images" / "Gun.png", "\x89PNG"); }

    std::string at(const std::string& rel) const { return (dir_ / rel).string(); }
    std::vector<std::string> namesIn(const std::string& rel) const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir_ / rel)) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    cli_test::ScratchFolder scratch_{"vantrel-posix"};
    const fs::path dir_ = scratch_.path();
    platform::posix::PosixFileSystem files_;
};

unsigned modeOf(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0u;
}

// The rights stay with setuid, setgid and sticky, through a new file and in place; as root the owner
// and group stay too.
TEST_F(PosixSaves, ASavedFileKeepsItsRightsOwnerAndGroup) {
    const bool root = ::geteuid() == 0;
    for (unsigned mode : {02755u, 04755u, 01644u, 06750u, 0640u, 0600u}) {
        for (bool linked : {false, true}) {
            const std::string path = at("Pistol.rte/Pistol.ini"), second = at("second.ini");
            writeAll(path, kChunk);
            if (root) {
                ASSERT_EQ(::chown(path.c_str(), 1234, 5678), 0);  // first: a change of owner clears setuid
            }
            ASSERT_EQ(::chmod(path.c_str(), mode), 0);
            if (linked) {
                ASSERT_EQ(::link(path.c_str(), second.c_str()), 0);
            }
            const platform::FileWriteResult r = files::saveFile(files_, path, std::string_view("new\r\n"));
            ASSERT_TRUE(r.ok) << r.reason;
            EXPECT_EQ(readAll(path), "new\r\n");
            EXPECT_EQ(modeOf(path), mode) << std::oct << mode << (linked ? " in place" : "");
            struct stat st {};
            ASSERT_EQ(::stat(path.c_str(), &st), 0);
            if (root) {
                EXPECT_EQ(st.st_uid, 1234u) << std::oct << mode;
                EXPECT_EQ(st.st_gid, 5678u) << std::oct << mode;
            }
            EXPECT_EQ(namesIn("Pistol.rte"), (std::vector<std::string>{"Images", "Pistol.ini"}));
            fs::remove(second);
        }
    }
}

// A name the rule beside maps onto itself ("~", a name ending in "~") is saved like any other.
TEST_F(PosixSaves, ANameLikeItsNameBesideIsSaved) {
    for (const std::string name : {"~", "a~", "~1"}) {
        const std::string path = at(name);
        for (int round = 0; round < 2; ++round) {  // made, then replaced
            const platform::FileWriteResult r = files::saveFile(files_, path, std::string_view(kChunk));
            ASSERT_TRUE(r.ok) << name << ": " << r.reason;
            EXPECT_EQ(readAll(path), kChunk) << name;
        }
        fs::remove(path);
    }
    EXPECT_EQ(namesIn(""), (std::vector<std::string>{"Pistol.rte"}));
}

TEST_F(PosixSaves, ALinkToNothingIsRefusedAndStaysALink) {
    const std::string link = at("Pistol.rte/Pistol.ini");
    fs::create_symlink("Gone.ini", link);
    const platform::FileWriteResult r = files::saveFile(files_, link, std::string_view("new"));
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(files::cannotSaveMessage(link, r),
              "Cannot save \"" + link + "\": it is a symbolic link to \"Gone.ini\", which does not exist.");
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(namesIn("Pistol.rte"), (std::vector<std::string>{"Images", "Pistol.ini"}));
}

// vantrel-cli in the game folder; returns its process.
pid_t startCli(const fs::path& dir, const std::vector<std::string>& args) { return cli_test::spawnCli(dir, args); }

// Polls `done` every millisecond for up to a minute; false when the time is up or the process ended.
bool waitFor(pid_t pid, const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (std::chrono::steady_clock::now() < end) {
        if (done()) return true;
        int status = 0;
        if (::waitpid(pid, &status, WNOHANG) == pid) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

// The first 200 bytes of a file: the rewrite changes the first reference in them.
std::string head(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string bytes(200, '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    return bytes;
}

std::uintmax_t sizeOr0(const std::string& path) {
    std::error_code ec;
    const auto n = fs::file_size(path, ec);
    return ec ? 0 : n;
}

// Stopped by SIGINT, SIGTERM or SIGHUP while the new file or the backup of a big in-place save is
// being written, the program ends by that signal (the shell sees 130, 143 or 129) and leaves the old
// bytes and nothing beside them; a file with a second name keeps it.
TEST_F(PosixSaves, ASignalDuringABigInPlaceSaveLeavesTheOldBytesAndNothingElse) {
    std::string big;
    while (big.size() < (std::size_t{128} << 20)) big += kChunk;
    const std::string path = at("Pistol.rte/Pistol.ini"), second = at("second.ini");
    struct Case {
        int signal;
        bool linked;
        std::string beside;     // the file beside that is being written when the signal comes
        std::uintmax_t filled;  // how far it is written by then
    } cases[] = {
        {SIGINT, false, "Pistol.i~1", 1u << 20},
        {SIGTERM, false, "Pistol.i~1", 1u << 20},
        {SIGHUP, false, "Pistol.i~1", 1u << 20},
        {SIGINT, true, "Pistol.i~1", 1u << 20},          // in place: the new bytes are made beside first
        // The backup is complete: the file itself is being written.
        {SIGTERM, true, "Pistol.i~2", files::marks::backupHeader("Pistol.ini", big.size(), "Pistol.i~1").size() + big.size()},
    };
    writeAll(path, big);
    for (const auto& c : cases) {
        if (c.linked) {
            ASSERT_EQ(::link(path.c_str(), second.c_str()), 0);
        }
        const pid_t pid = startCli(dir_, {"convert", "--devices", "--in-place", "Pistol.rte/Pistol.ini"});
        const std::string beside = at("Pistol.rte/" + c.beside);
        const bool caught = waitFor(pid, [&] { return sizeOr0(beside) >= c.filled; });
        if (caught) ::kill(pid, c.signal);
        int status = 0;
        ::waitpid(pid, &status, 0);
        ASSERT_TRUE(caught) << c.signal << ": the save ended before the signal could come; the file is too small here";
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal) << c.signal << " status " << status;
        EXPECT_EQ(namesIn("Pistol.rte"), (std::vector<std::string>{"Images", "Pistol.ini"})) << c.signal;
        EXPECT_TRUE(readAll(path) == big) << c.signal << (c.linked ? " linked" : "") << ": the old bytes";
        if (c.linked) {
            struct stat st {};
            ASSERT_EQ(::stat(path.c_str(), &st), 0);
            EXPECT_EQ(st.st_nlink, 2u) << "the second name stays";
            fs::remove(second);
        }
    }
}

// Killed outright (SIGKILL, as a power cut would stop it) while it rewrites a file with two names in place, the
// program leaves the old bytes in its backup; the next run that reads the file writes them back, removes the
// backup and says so on standard error.
TEST_F(PosixSaves, TheNextRunPutsBackWhatAKilledSaveLeft) {
    std::string big;
    while (big.size() < (std::size_t{128} << 20)) big += kChunk;
    const std::string path = at("Pistol.rte/Pistol.ini"), second = at("second.ini"), backup = at("Pistol.rte/Pistol.i~2");
    writeAll(path, big);
    ASSERT_EQ(::link(path.c_str(), second.c_str()), 0);
    const pid_t pid = startCli(dir_, {"convert", "--devices", "--in-place", "Pistol.rte/Pistol.ini"});
    // Past the backup, into the file itself.
    const bool caught = waitFor(pid, [&] { return sizeOr0(backup) > big.size() && head(path) != big.substr(0, 200); });
    if (caught) ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    ASSERT_TRUE(caught) << "the save ended before it could be killed";
    ASSERT_TRUE(fs::exists(backup));

    const fs::path err = dir_ / "err.txt";
    const pid_t again = ::fork();
    if (again == 0) {
        if (::chdir(dir_.c_str()) != 0) ::_exit(127);
        const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int n = ::open("/dev/null", O_RDWR);
        ::dup2(n, 0), ::dup2(n, 1), ::dup2(e, 2);
        ::execl(VANTREL_CLI_PROGRAM, VANTREL_CLI_PROGRAM, "convert", "--devices", "--dry-run", "Pistol.rte/Pistol.ini",
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(again, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    const std::string told = readAll(err);  // the include line of a dry run follows
    EXPECT_EQ(told.rfind("vantrel-cli: \"Pistol.rte/Pistol.ini\" was restored from the copy a stopped save left.\n", 0), 0u)
        << told;
    EXPECT_TRUE(readAll(path) == big) << "the old bytes are back";
    EXPECT_TRUE(readAll(second) == big) << "under both names";
    EXPECT_EQ(namesIn("Pistol.rte"), (std::vector<std::string>{"Images", "Pistol.ini"})) << "nothing stays beside";
}

}  // namespace

namespace {

// A file opened to be written for nobody else keeps a second such open out (it is refused, and the
// file is not emptied by it) while readers still read it; so two saves of one file on POSIX, in one
// program or two, wait for each other through their lock beside the file.
TEST(PosixShares, AFileOpenedForNobodyElseKeepsASecondWriterOut) {
    const fs::path dir = fs::temp_directory_path() / ("vantrel-share-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string path = (dir / "Pistol.ini").string();
    writeAll(path, "AddDevice = HDFirearm\n");
    platform::posix::PosixFileSystem files;
    platform::FileError e;
    auto first = files.open(path, platform::FileAccess::Write, platform::FileShare::None,
                            platform::FileCreation::OpenExisting, e);
    ASSERT_TRUE(first) << e.reason;
    for (const auto creation : {platform::FileCreation::OpenExisting, platform::FileCreation::CreateAlways}) {
        platform::FileError second;
        EXPECT_FALSE(files.open(path, platform::FileAccess::Write, platform::FileShare::None, creation, second));
        EXPECT_EQ(second.kind, platform::FileErrorKind::SharingViolation) << second.reason;
    }
    EXPECT_EQ(readAll(path), "AddDevice = HDFirearm\n") << "a refused open emptied the file";
    EXPECT_TRUE(files.open(path, platform::FileAccess::Read, platform::FileShare::Read,
                           platform::FileCreation::OpenExisting, e));
    files::SaveLock mine(files), theirs(files);
    ASSERT_EQ(mine.take(path), files::SaveLock::Outcome::Held);
    EXPECT_EQ(theirs.take(path, 2), files::SaveLock::Outcome::Busy);
    first.reset();
    platform::FileError again;
    EXPECT_TRUE(files.open(path, platform::FileAccess::Write, platform::FileShare::None,
                           platform::FileCreation::CreateAlways, again))
        << again.reason;
    fs::remove_all(dir);
}

}  // namespace
