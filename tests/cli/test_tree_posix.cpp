// The tree primitives on a real POSIX disk: copies that keep rights, times and holes, removals that
// never leave the tree through a link, renames that never land on a taken name, identities, and a
// folder's lock that tells the run waiting for it who holds it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "cli_game.h"
#include "platform/posix/posix_file_system.h"

namespace fs = std::filesystem;
using namespace vantrel;
using platform::EntryType;

namespace {

// Every test works in its own scratch folder through the real file system class. scratch_ has to
// stay declared above dir_, because members are initialised in that order and dir_ asks scratch_
// for its path.
class PosixTree : public ::testing::Test {
protected:
    std::string at(const std::string& rel) const { return (dir_ / rel).string(); }
    cli_test::ScratchFolder scratch_{"vantrel-tree"};
    const fs::path dir_ = scratch_.path();
    platform::posix::PosixFileSystem files_;
};

// Uses lstat, so a link is described itself and not what it points to. A failed call is recorded
// as a test failure but does not stop the test; the caller then gets the zeroed struct.
struct stat statOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st;
}

TEST_F(PosixTree, ACopyKeepsRightsTimesAndHoles) {
    cli_test::writeAll(at("Gun.rte/Gun.lua"), "-- private\n");
    ::chmod(at("Gun.rte/Gun.lua").c_str(), 0600);
    // Access time first, then modification time. The values differ in both parts, so a copy that
    // mixes the two up or drops the nanoseconds is noticed. They are set after the write, which
    // would otherwise move the modification time on.
    const struct timespec old[2] = {{1000, 5}, {2000, 7}};
    ::utimensat(AT_FDCWD, at("Gun.rte/Gun.lua").c_str(), old, 0);
    ASSERT_FALSE(files_.copyFile(at("Gun.rte/Gun.lua"), at("copy.lua")));
    EXPECT_EQ(statOf(at("copy.lua")).st_mode & 07777, 0600u);
    EXPECT_EQ(statOf(at("copy.lua")).st_mtim.tv_sec, 2000);
    EXPECT_EQ(statOf(at("copy.lua")).st_mtim.tv_nsec, 7);
    EXPECT_EQ(cli_test::readAll(at("copy.lua")), "-- private\n");
    // A copy onto a taken name has to be refused, even when the bytes there are the same.
    EXPECT_EQ(files_.copyFile(at("Gun.rte/Gun.lua"), at("copy.lua")).kind, platform::FileErrorKind::AlreadyExists);

    // 64 MiB of which two pieces hold bytes, one at the very end.
    const int fd = ::open(at("sparse.bin").c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    // The cast comes before the shift, so the sum is done in off_t. Writing at size - 4 leaves
    // everything between the two pieces unwritten.
    const off_t size = off_t{64} << 20;
    ASSERT_EQ(::pwrite(fd, "head", 4, 0), 4);
    ASSERT_EQ(::pwrite(fd, "tail", 4, size - 4), 4);
    ::close(fd);
    // st_blocks counts units of 512 bytes. If the source itself takes up its full size there are
    // no holes to keep, and the checks below would prove nothing.
    if (statOf(at("sparse.bin")).st_blocks * 512 >= size) GTEST_SKIP() << "this file system keeps no holes";
    ASSERT_FALSE(files_.copyFile(at("sparse.bin"), at("sparse.copy")));
    const struct stat copy = statOf(at("sparse.copy"));
    EXPECT_EQ(copy.st_size, size);
    // The limit of 1 MiB leaves room for the blocks that hold the two pieces, yet is far below 64
    // MiB.
    EXPECT_LT(copy.st_blocks * 512, off_t{1} << 20) << "the holes were written as zeros";
    const std::string bytes = cli_test::readAll(at("sparse.copy"));
    EXPECT_EQ(bytes.substr(0, 4), "head");
    EXPECT_EQ(bytes.substr(bytes.size() - 4), "tail");
    // The search starts behind "head" and has to stop at the "t" of "tail", so every byte between
    // reads back as zero.
    EXPECT_EQ(bytes.find_first_not_of('\0', 4), bytes.size() - 4);
}

TEST_F(PosixTree, ATreeIsListedAndRemovedWithoutFollowingItsLinks) {
    cli_test::writeAll(at("Outside/Keep.ini"), "A = 1\n");
    cli_test::writeAll(at("Gun.rte/Sub/Gun.ini"), "A = 1\n");
    fs::create_directory_symlink(at("Outside"), at("Gun.rte/Out"));
    fs::create_symlink(at("Outside/Keep.ini"), at("Gun.rte/Keep.ini"));
    std::vector<platform::FolderEntry> listed;
    ASSERT_FALSE(files_.listFolder(at("Gun.rte"), false, listed));
    // The order expected is by name: Keep.ini, Out, Sub.
    ASSERT_EQ(listed.size(), 3u);
    EXPECT_EQ(listed[0].name, "Keep.ini");
    EXPECT_EQ(listed[0].type, EntryType::Link);
    EXPECT_EQ(listed[1].type, EntryType::Link);
    EXPECT_EQ(listed[2].name, "Sub");
    EXPECT_EQ(listed[2].type, EntryType::Folder);
    // The same vector is passed again: entry 0 can only turn from Link to File if the new list
    // replaces the old one and is not added to it.
    ASSERT_FALSE(files_.listFolder(at("Gun.rte"), true, listed));
    EXPECT_EQ(listed[0].type, EntryType::File);
    EXPECT_EQ(listed[1].type, EntryType::Folder);
    EXPECT_EQ(files_.listFolder(at("Gun.rte/Out"), false, listed).kind, platform::FileErrorKind::NotAFolder)
        << "a link to a folder is not listed unless links are followed";

    std::string failedAt;
    ASSERT_FALSE(files_.removeTree(at("Gun.rte"), failedAt)) << failedAt;
    // symlink_status looks at the name itself, so even a link left dangling there would count as
    // existing.
    EXPECT_FALSE(fs::exists(fs::symlink_status(at("Gun.rte"))));
    EXPECT_EQ(cli_test::readAll(at("Outside/Keep.ini")), "A = 1\n");

    // Removing a tree that is gone is an error, and failedAt then names the root that was asked
    // for.
    EXPECT_TRUE(files_.removeTree(at("Gun.rte"), failedAt));
    EXPECT_EQ(failedAt, at("Gun.rte"));
    if (::geteuid() == 0) return;  // root removes from a read-only folder
    cli_test::writeAll(at("Ro.rte/Sub/a.png"), "x");
    ::chmod(at("Ro.rte/Sub").c_str(), 0555);
    // With rights 0555 Sub can be listed and entered but nothing in it unlinked, so the path
    // reported is the file's and not the folder's.
    EXPECT_TRUE(files_.removeTree(at("Ro.rte"), failedAt));
    EXPECT_EQ(failedAt, at("Ro.rte/Sub/a.png"));
    ::chmod(at("Ro.rte/Sub").c_str(), 0755);
}

TEST_F(PosixTree, FoldersAreMadeWithTheirRightsAndNeverRenamedOntoATakenName) {
    // This umask would cut 0775 down to 0755, so finding 0775 below shows that makeFolder gives
    // the rights asked for regardless of it.
    const mode_t was = ::umask(022);
    ASSERT_FALSE(files_.makeFolder(at("Private"), 0700));
    ASSERT_FALSE(files_.makeFolder(at("Shared"), 0775));
    ::umask(was);
    EXPECT_EQ(statOf(at("Private")).st_mode & 07777, 0700u);
    EXPECT_EQ(statOf(at("Shared")).st_mode & 07777, 0775u);
    EXPECT_EQ(files_.makeFolder(at("Shared"), 0).kind, platform::FileErrorKind::AlreadyExists);
    // An empty folder is a taken name too: rename(2) alone would replace it.
    EXPECT_EQ(files_.renameFolder(at("Private"), at("Shared")).kind, platform::FileErrorKind::AlreadyExists);
    ASSERT_FALSE(files_.renameFolder(at("Private"), at("Moved")));
    EXPECT_TRUE(fs::is_directory(at("Moved")));

    const struct timespec old[2] = {{1000, 0}, {3000, 0}};
    ::utimensat(AT_FDCWD, at("Moved").c_str(), old, 0);
    // Rights travel with the times: Shared goes from 0775 to the 0700 that Moved brought along
    // from its time as Private.
    ASSERT_FALSE(files_.keepTimes(at("Moved"), at("Shared")));
    EXPECT_EQ(statOf(at("Shared")).st_mode & 07777, 0700u);
    EXPECT_EQ(statOf(at("Shared")).st_mtim.tv_sec, 3000);
}

TEST_F(PosixTree, IdentitiesTellNamesOfOneFileApart) {
    cli_test::writeAll(at("Gun.rte/Gun.ini"), "A = 1\n");
    fs::create_hard_link(at("Gun.rte/Gun.ini"), at("Hard.ini"));
    fs::create_directory_symlink(at("Gun.rte"), at("Link.rte"));
    platform::FileIdentity gun, hard, link, linkItself;
    ASSERT_FALSE(files_.identity(at("Gun.rte/Gun.ini"), false, gun));
    ASSERT_FALSE(files_.identity(at("Hard.ini"), false, hard));
    EXPECT_TRUE(gun.sameFile(hard));
    EXPECT_EQ(gun.size, 6u);
    EXPECT_EQ(gun.type, EntryType::File);
    platform::FileIdentity folder;
    ASSERT_FALSE(files_.identity(at("Gun.rte"), false, folder));
    ASSERT_FALSE(files_.identity(at("Link.rte"), true, link));
    ASSERT_FALSE(files_.identity(at("Link.rte"), false, linkItself));
    EXPECT_TRUE(folder.sameFile(link));
    EXPECT_EQ(link.type, EntryType::Folder);
    EXPECT_EQ(linkItself.type, EntryType::Link);
    EXPECT_FALSE(folder.sameFile(linkItself));
}

// The holder is another process (flock locks are a process's open files): it takes the lock, says so
// through a pipe, and lets go after a while; the run that waits is told who it waits for.
TEST_F(PosixTree, ARunWaitingForALockIsToldWhoHoldsIt) {
    fs::create_directory(at("Game"));
    int ready[2];
    // Made before the fork so that both processes share it.
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t holder = ::fork();
    if (holder == 0) {
        platform::FileError e;
        auto lock = files_.lockFolder(at("Game"), "the move of Gun.rte", nullptr, e);
        (void)!::write(ready[1], lock ? "y" : "n", 1);
        ::usleep(300 * 1000);
        // _exit skips destructors, so the child does not run the fixture's cleanup; the kernel
        // drops its flock when the process ends.
        _exit(lock ? 0 : 1);
    }
    char got = 0;
    // Blocks until the child has reported, so the attempt below starts while the lock is held.
    ASSERT_EQ(::read(ready[0], &got, 1), 1);
    ASSERT_EQ(got, 'y');
    std::vector<std::string> told;
    platform::FileError e;
    auto lock = files_.lockFolder(at("Game"), "the move of Arms.rte",
                                  [&](const std::string& heldBy) { told.push_back(heldBy); }, e);
    ASSERT_TRUE(lock) << e.reason;
    // Exactly one call is expected, however long the wait lasts.
    EXPECT_EQ(told, std::vector<std::string>{"the move of Gun.rte by process " + std::to_string(holder)});
    EXPECT_EQ(cli_test::readAll(at("Game/.vantrel-lock")), "the move of Arms.rte by process " + std::to_string(::getpid()));
    lock.reset();
    EXPECT_FALSE(fs::exists(at("Game/.vantrel-lock")));
    int status = 0;
    ::waitpid(holder, &status, 0);
    EXPECT_EQ(status, 0);
    ::close(ready[0]), ::close(ready[1]);
}

}  // namespace
