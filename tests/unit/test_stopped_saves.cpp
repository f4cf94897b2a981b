// The save policy stopped part-way, on the in-memory disk: a request to stop at each step, the disk a
// killed save leaves at each step and what the next load or save makes of it, a link to nothing, and
// the names that a load cannot take.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "files/file_policy.h"
#include "files/stopped_saves.h"
#include "platform/headless/headless_files.h"

namespace {

using namespace vantrel;
using namespace vantrel::platform;
using headless::HeadlessFileSystem;

const std::string kOld = "old bytes, longer than the new ones";
const std::string kTarget = "C:\\out\\old.ini";
const std::string kBeside = "C:\\out\\old.in~";

// Three pieces big enough to be written one by one, so that a stop can come between them.
bool threePieces(const files::PieceWriter& write) {
    const std::string piece(600 << 10, 'n');
    return write(piece) && write(piece) && write(piece);
}
const std::string kNew = std::string(3 * (600 << 10), 'n');

// The names and sizes of the files: what a failure prints of a disk with megabytes on it.
std::string shape(const std::map<std::string, std::string>& files) {
    std::string s;
    for (const auto& [name, bytes] : files) s += name + ":" + std::to_string(bytes.size()) + " ";
    return s;
}

HeadlessFileSystem diskWith(std::uint32_t links) {
    HeadlessFileSystem fs;
    fs.files[kTarget] = kOld;
    if (links > 1) fs.linkCounts[kTarget] = links;
    return fs;
}

// A request to stop at each question the save asks: it gives up and the disk is as it was; once no
// question comes late enough, the save is complete.
TEST(SaveFile, AStopRequestAtEachStepPutsEverythingBack) {
    for (std::uint32_t links : {1u, 2u}) {
        int stopAt = 0;
        for (;; ++stopAt) {
            HeadlessFileSystem fs = diskWith(links);
            fs.stopAfter = stopAt;
            const FileWriteResult r = files::saveFile(fs, kTarget, threePieces);
            EXPECT_EQ(fs.savesInFlight, 0) << links << " " << stopAt;
            if (r.ok) {
                EXPECT_TRUE(fs.files[kTarget] == kNew) << links << " " << stopAt;
                EXPECT_EQ(fs.files.size(), 1u) << links << " " << stopAt;
                break;
            }
            EXPECT_EQ(r.reason, "The program was asked to stop; the save was given up.") << links << " " << stopAt;
            EXPECT_TRUE(fs.files == (std::map<std::string, std::string>{{kTarget, kOld}})) << links << " " << stopAt << ": " << shape(fs.files);
        }
        EXPECT_GE(stopAt, links > 1 ? 4 : 3) << links << ": a question between the pieces";
    }
}

// A mark or a lock file that a save killed between making it and writing its first line leaves stays: nothing
// says it is ours, and an empty file beside is somebody's.
std::map<std::string, std::string> withoutEmpty(std::map<std::string, std::string> files) {
    std::erase_if(files, [](const auto& f) { return f.first != kTarget && f.second.empty(); });
    return files;
}

// The disk as a save killed at each of its steps leaves it: the next load gives the old bytes or the
// new ones whole (a file with several names: the old ones until the new ones are all in it), and the
// next load or save leaves nothing beside. Only a backup written back is told of.
TEST(SaveFile, WhatAKilledSaveLeftIsPutRightByTheNextLoadOrSave) {
    for (std::uint32_t links : {1u, 2u}) {
        HeadlessFileSystem recorded = diskWith(links);
        recorded.keepStates = true;
        ASSERT_TRUE(files::saveFile(recorded, kTarget, threePieces).ok);
        ASSERT_GT(recorded.states.size(), 5u);
        for (std::size_t i = 0; i < recorded.states.size(); ++i) {
            const auto& state = recorded.states[i];
            const std::string& left = state.at(kTarget);
            const bool whole = left == kOld || left == kNew;
            const std::string expected = whole ? left : kOld;
            ASSERT_TRUE(whole || links > 1) << i << ": only an in-place save touches the file before it is whole";
            std::vector<std::string> told;
            files::setNotices([&](const std::string& t) { told.push_back(t); });

            HeadlessFileSystem loaded = diskWith(links);
            loaded.files = state;
            const FileReadResult r = files::readWholeFile(loaded, kTarget, std::uint64_t{1} << 30);
            ASSERT_EQ(r.status, FileReadResult::Status::Ok) << links << " " << i;
            EXPECT_TRUE(r.bytes.view() == expected) << links << " " << i;
            EXPECT_EQ(withoutEmpty(loaded.files).size(), 1u)
                << links << " " << i << ": nothing stays beside: " << shape(loaded.files);
            EXPECT_EQ(told, whole ? std::vector<std::string>{} : std::vector<std::string>{files::restoredMessage(kTarget)})
                << links << " " << i;

            HeadlessFileSystem saved = diskWith(links);
            saved.files = state;
            const FileWriteResult again = files::saveFile(saved, kTarget, std::string_view("newer"));
            EXPECT_TRUE(again.ok) << links << " " << i << ": " << again.reason;
            EXPECT_TRUE(withoutEmpty(saved.files) == (std::map<std::string, std::string>{{kTarget, "newer"}}))
                << links << " " << i << ": " << shape(saved.files);
            files::setNotices(nullptr);
        }
    }
}

TEST(SaveFile, ALinkToNothingIsRefused) {
    HeadlessFileSystem fs;
    const std::string link = "C:\\out\\link.ini";
    fs.symlinks[link] = "C:\\out\\gone.ini";
    const FileWriteResult r = files::saveFile(fs, link, std::string_view("new"));
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.linkToNothing);
    EXPECT_EQ(files::cannotSaveMessage(link, r),
              "Cannot save \"C:\\out\\link.ini\": it is a symbolic link to \"C:\\out\\gone.ini\", which does not exist.");
    EXPECT_TRUE(fs.files.empty());
    EXPECT_TRUE(fs.created.empty());
    EXPECT_EQ(fs.symlinks.at(link), "C:\\out\\gone.ini");
    // Where the system does not tell what the link names.
    FileWriteResult unknown;
    unknown.linkToNothing = true;
    unknown.reason = "it is a symbolic link to a file that does not exist";
    EXPECT_EQ(files::cannotSaveMessage(link, unknown),
              "Cannot save \"C:\\out\\link.ini\": it is a symbolic link to a file that does not exist.");
}

TEST(NamesNoFile, NothingThereOrAFolder) {
    HeadlessFileSystem fs;
    fs.files["C:\\m\\a.ini"] = "x";
    fs.folders.insert("C:\\m\\dir");
    fs.missingFolders.insert("C:\\gone");
    fs.unreadable["C:\\m\\u.ini"] = "Denied here.";
    fs.symlinks["C:\\m\\link.ini"] = "C:\\m\\none.ini";
    struct Case {
        std::string path;
        bool none;
    } cases[] = {
        {"C:\\m\\a.ini", false},   {"C:\\m\\u.ini", false},   {"C:\\m\\nul", false}, {"C:\\m\\aux.ini", false},
        {"", false},               {"C:\\m\\none.ini", true}, {"C:\\gone\\a.ini", true},
        {"C:\\m\\dir", true},      {"C:\\m\\link.ini", true},
    };
    for (const auto& c : cases) EXPECT_EQ(files::namesNoFile(fs, c.path), c.none) << c.path;
}

}  // namespace
