// The in-memory disk's folders behave as a real disk's do where the move depends on it: a rename
// takes all that is inside along, a removal never leaves through a link and stops where a folder
// gives nothing up, and a lock that is held says by whom.
#include <gtest/gtest.h>

#include "platform/headless/headless_files.h"

namespace {

using namespace vantrel::platform;
using headless::HeadlessFileSystem;

// Builds a small game folder in memory and checks listing, renaming, copying, removing and locking
// against it. Each test gets its own copy by value, so it can change the tree freely. Files,
// links, modes and marks are kept in separate containers keyed by full path, so a folder rename
// has to carry over the entries of each. A FileError counts as true when a call failed, which is
// why success is asserted with ASSERT_FALSE.
HeadlessFileSystem game() {
    HeadlessFileSystem fs;
    fs.folders = {"g", "g/Gun.rte", "g/Gun.rte/Sub", "g/Outside"};
    fs.files = {{"g/Gun.rte/Index.ini", "IncludeFile = Gun.rte/Sub/Gun.ini\n"},
                {"g/Gun.rte/Sub/Gun.ini", "AddDevice = HDFirearm\n"},
                {"g/Outside/Keep.ini", "A = 1\n"}};
    fs.symlinks = {{"g/Gun.rte/Out", "g/Outside"}};
    fs.modes = {{"g/Gun.rte/Sub/Gun.ini", 0600}};
    return fs;
}

TEST(HeadlessTree, ListsRenamesAndCopiesAsADiskDoes) {
    HeadlessFileSystem fs = game();
    std::vector<FolderEntry> listed;
    ASSERT_FALSE(fs.listFolder("g/Gun.rte", false, listed));
    ASSERT_EQ(listed.size(), 3u);
    // The checks by position rely on the order of the listing: the file, then the link, then the
    // folder.
    EXPECT_EQ(listed[0].name, "Index.ini");
    EXPECT_EQ(listed[1].type, EntryType::Link);
    EXPECT_EQ(listed[2].type, EntryType::Folder);
    ASSERT_FALSE(fs.listFolder("g/Gun.rte", true, listed));
    // Asked to follow links, the listing gives the type of the target. The vector is reused, so
    // this also shows that old entries are replaced: otherwise entry 1 would still be the link.
    EXPECT_EQ(listed[1].type, EntryType::Folder);
    fs.unlistable.insert("g/Gun.rte/Sub");
    EXPECT_EQ(fs.listFolder("g/Gun.rte/Sub", false, listed).kind, FileErrorKind::AccessDenied);

    // The refused rename must leave the source in place, since the next one starts from the same
    // folder.
    EXPECT_EQ(fs.renameFolder("g/Gun.rte", "g/Outside").kind, FileErrorKind::AlreadyExists);
    ASSERT_FALSE(fs.renameFolder("g/Gun.rte", "g/Arms.rte"));
    EXPECT_EQ(fs.files.count("g/Gun.rte/Sub/Gun.ini"), 0u);
    EXPECT_EQ(fs.files["g/Arms.rte/Sub/Gun.ini"], "AddDevice = HDFirearm\n");
    EXPECT_EQ(fs.modes["g/Arms.rte/Sub/Gun.ini"], 0600u);
    EXPECT_TRUE(fs.unlistable.count("g/Arms.rte/Sub"));

    ASSERT_FALSE(fs.copyFile("g/Arms.rte/Sub/Gun.ini", "g/Outside/Gun.ini"));
    EXPECT_EQ(fs.modes["g/Outside/Gun.ini"], 0600u);
    EXPECT_EQ(fs.copyFile("g/Arms.rte/Sub/Gun.ini", "g/Outside/Gun.ini").kind, FileErrorKind::AlreadyExists);
    FileIdentity a, b;
    // The link moved with its folder but still leads to g/Outside, so following it gives that
    // folder's identity.
    ASSERT_FALSE(fs.identity("g/Arms.rte/Out", true, a));
    ASSERT_FALSE(fs.identity("g/Outside", false, b));
    EXPECT_TRUE(a.sameFile(b));
}

TEST(HeadlessTree, ARemovalNeverFollowsALinkAndStopsAtWhatCannotGo) {
    HeadlessFileSystem fs = game();
    fs.readOnly.insert("g/Gun.rte/Sub");
    std::string failedAt;
    EXPECT_EQ(fs.removeTree("g/Gun.rte", failedAt).kind, FileErrorKind::AccessDenied);
    // The read-only mark is on the folder, yet the path reported is the file inside that could not
    // be removed.
    EXPECT_EQ(failedAt, "g/Gun.rte/Sub/Gun.ini");
    fs.readOnly.clear();
    // The second attempt runs on whatever the failed one left and must still finish.
    ASSERT_FALSE(fs.removeTree("g/Gun.rte", failedAt));
    EXPECT_EQ(fs.folders, (std::set<std::string>{"g", "g/Outside"}));
    // Keep.ini lies behind the link, so it survives only if the link itself was removed and not
    // followed.
    EXPECT_EQ(fs.files.count("g/Outside/Keep.ini"), 1u);
    EXPECT_TRUE(fs.symlinks.empty());
}

TEST(HeadlessTree, ALockHeldSaysByWhom) {
    HeadlessFileSystem fs = game();
    FileError e;
    auto first = fs.lockFolder("g", "the move of Gun.rte", nullptr, e);
    ASSERT_TRUE(first);
    std::string told;
    EXPECT_FALSE(fs.lockFolder("g", "the move of Arms.rte", [&](const std::string& who) { told = who; }, e));
    EXPECT_EQ(told, "the move of Gun.rte by process 1");
    // The lock lasts as long as the returned object, so the folder can be locked again only after
    // this.
    first.reset();
    EXPECT_TRUE(fs.lockFolder("g", "the move of Arms.rte", nullptr, e));
}

}  // namespace
