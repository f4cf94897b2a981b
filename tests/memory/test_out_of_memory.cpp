// Memory running out on the way of "GO!" and of a save: a program of its own, because it replaces the
// global allocator with one that fails on request. Every allocation the press makes is failed once, in
// turn; each time the press must end with the message, the editor, the boxes, the list and the files as
// they were, and the program going on.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <new>

#include <optional>

#include "platform/headless/headless_platform.h"
#include "text/text_source.h"
#include "shell/schema.h"
#include "support/failing_allocator.h"

using namespace vantrel;
using platform::DialogBuffer;

namespace {

using testing_support::AllocationLimit;
using testing_support::Armed;

// More allocations than a press makes: a sweep that reaches this has stopped making progress.
constexpr long kMostTurns = 2000;

const char kIn[] = "C:\\m\\Pistol.rte\\Pistol.ini";
const char kOut[] = "C:\\out\\Pistol.ini";

// The program with a definition loaded and the target folder made, a list entry from an earlier press and
// an older saved file, ready for "GO!".
class ReadyProgram {
public:
    explicit ReadyProgram(const std::string& text) {
        GlobalVarTable::resetForTests();
        schema = std::make_unique<TClassMainForm_160FAB8>(host);
        schema->MainForm->start();
        host.folders.insert("C:\\out");
        host.files[kIn] = text;
        host.answerDialog = [](DialogBuffer& r) { return !r.save && answer(r, std::string(kIn) + '\0' + '\0'); };
        host.buttonByText("Load")->click();
        host.buttonByText("Devices")->click();
        host.answerDialog = [this](DialogBuffer& r) {
            if (armAtSave) testing_support::allocationLimit() = *armAtSave;
            return r.save && answer(r, std::string(kOut) + '\0');
        };
        press();
        oldFile = host.files.at(kOut);
        editorText = schema->DefinitionMemo->text(0).toText();
        entries = schema->DefinitionList->size();
    }
    ~ReadyProgram() {
        host.mainWindow->requestClose();
        schema.reset();
        Runtime::setLive(false);
    }
    void press() { host.buttonByText("GO!")->click(); }
    // After a failed press: what it kept (an entry added before the save) is the new starting point.
    void nextTurn() {
        host.errorBoxes.clear();
        entries = schema->DefinitionList->size();
    }

    // True when the press failed for memory and left everything as it was (the entry it added before
    // the save stays, as after a cancelled save); false when it completed.
    bool failedAsItShould(const std::string& why) {
        EXPECT_EQ(schema->DefinitionMemo->text(0).toText(), editorText) << why;
        EXPECT_EQ(host.editById(kIdSourceFolderEdit)->text(), "Pistol.rte/") << why;
        EXPECT_EQ(host.editById(kIdTargetFolderEdit)->text(), "Base.rte/Devices/Pistol.rte/") << why;
        std::string names;
        for (const auto& f : host.files) names += " " + f.first;
        EXPECT_EQ(host.files.size(), 2u) << why << ": a file is left behind:" << names;
        if (host.errorBoxes.empty()) {
            EXPECT_EQ(schema->DefinitionList->size(), entries + 1) << why;
            EXPECT_EQ(host.files[kOut].size(), (entries + 1) * oldFile.size()) << why;
            return false;
        }
        EXPECT_EQ(host.errorBoxes.size(), 1u) << why;
        EXPECT_EQ(host.errorBoxes[0].caption, "Vantrel 0.2") << why;
        EXPECT_EQ(host.errorBoxes[0].text.rfind("Not enough memory to ", 0), 0u) << why << ": " << host.errorBoxes[0].text;
        EXPECT_LE(schema->DefinitionList->size(), entries + 1) << why;
        EXPECT_TRUE(host.files[kOut] == oldFile) << why;
        return true;
    }

    platform::headless::HeadlessPlatform host;
    std::unique_ptr<TClassMainForm_160FAB8> schema;
    std::optional<AllocationLimit> armAtSave;
    std::string oldFile, editorText;
    std::size_t entries = 0;

    static bool answer(DialogBuffer& r, const std::string& bytes) {
        std::memset(r.file.data(), 0, r.file.size());
        std::memcpy(r.file.data(), bytes.data(), std::min(bytes.size(), r.file.size()));
        return true;
    }
};

std::string definition(std::size_t bytes) {
    std::string t;
    for (int n = 0; t.size() < bytes; ++n) t += "\tFilePath = Pistol.rte/Images/Gun" + std::to_string(n) + ".png\r\n";
    return t;
}

// Each allocation of the press fails once, in turn, on a small text and on one bigger than a result
// block. A failed press leaves the program as it was, so the same program takes the next turn.
TEST(OutOfMemory, EveryAllocationOfGoFailingLeavesEverythingAsItWas) {
    for (std::size_t size : {std::size_t{200}, BlockWriter::kBlock + 1000}) {
        ReadyProgram p(definition(size));
        long failures = 0;
        for (long k = 0; k < kMostTurns; ++k) {
            {
                Armed limit({k});
                p.press();
            }
            if (!p.failedAsItShould("allocation " + std::to_string(k) + " of a " + std::to_string(size) + " byte text"))
                break;
            ASSERT_LT(k + 1, kMostTurns) << "the press never completed";
            ++failures;
            p.nextTurn();
        }
        EXPECT_GT(failures, 3) << size;
    }
}

// Each allocation of loading another file fails once, in turn: the editor, both boxes, the remembered
// name and the list stay as they were and the message names the file; the program then loads it.
TEST(OutOfMemory, EveryAllocationOfALoadFailingLeavesEverythingAsItWas) {
    ReadyProgram p(definition(200));
    const char other[] = "C:\\m\\Other.rte\\Other.ini";
    p.host.files[other] = definition(BlockWriter::kBlock + 1000);
    p.host.answerDialog = [&](DialogBuffer& r) {
        return !r.save && ReadyProgram::answer(r, std::string(other) + '\0' + '\0');
    };
    const std::string name = p.schema->FileNameVar->value(0).toText();
    long failures = 0;
    for (long k = 0; k < kMostTurns; ++k) {
        p.host.errorBoxes.clear();
        {
            Armed limit({k});
            p.host.buttonByText("Load")->click();
        }
        if (p.host.errorBoxes.empty()) break;  // it went through
        const std::string why = "allocation " + std::to_string(k);
        ASSERT_EQ(p.host.errorBoxes.size(), 1u) << why;
        EXPECT_EQ(p.host.errorBoxes[0].caption, "Vantrel 0.2") << why;
        const std::string& said = p.host.errorBoxes[0].text;
        EXPECT_TRUE(said == "Not enough memory to load \"" + std::string(other) + "\"." ||
                    said == "Not enough memory to load the file." || said == "Not enough memory to open the file dialog.")
            << why << ": " << said;
        ++failures;
        ASSERT_LT(k + 1, kMostTurns) << "the load never completed";
        // Past the editor's load only the small steps that follow it are left to fail (a memory too short
        // for them would have failed the load first): the editor then holds the file already.
        const std::string now = p.schema->DefinitionMemo->text(0).toText();
        EXPECT_TRUE(now == p.editorText || now == p.host.files[other]) << why;
        if (now != p.editorText) continue;
        EXPECT_EQ(p.host.editById(kIdSourceFolderEdit)->text(), "Pistol.rte/") << why;
        EXPECT_EQ(p.host.editById(kIdTargetFolderEdit)->text(), "Base.rte/Devices/Pistol.rte/") << why;
        EXPECT_EQ(p.schema->FileNameVar->value(0).toText(), name) << why;
        EXPECT_EQ(p.schema->DefinitionList->size(), p.entries) << why;
    }
    EXPECT_GT(failures, 3);
    EXPECT_TRUE(p.schema->DefinitionMemo->text(0).toText() == p.host.files[other]);
    EXPECT_EQ(p.host.editById(kIdSourceFolderEdit)->text(), "Other.rte/");
}

// The realistic case: the big allocations fail, the small ones still succeed.
TEST(OutOfMemory, NoRoomForTheResultSaysSoAndTheProgramGoesOn) {
    ReadyProgram p(definition(std::size_t{9} << 20));
    {
        Armed limit({-1, (std::size_t{1} << 20) - 1});  // blocks of 1 MiB or more fail
        p.press();
    }
    ASSERT_TRUE(p.failedAsItShould("no big allocation"));
    EXPECT_EQ(p.host.errorBoxes[0].text, "Not enough memory to rewrite the text.");
    EXPECT_EQ(p.schema->DefinitionList->size(), p.entries);

    p.host.errorBoxes.clear();
    p.press();  // with memory back, the same press works
    EXPECT_FALSE(p.failedAsItShould("memory back"));
}

// Each allocation from the dialog's answer on fails once, in turn: the save is abandoned with its message,
// through a new file beside the old one and in place behind a backup (a file with several names).
TEST(OutOfMemory, EveryAllocationOfTheSaveFailingKeepsTheOldFile) {
    for (std::uint32_t names : {1u, 2u}) {
        ReadyProgram p(definition(200));
        if (names > 1) p.host.disk.linkCounts[kOut] = names;
        long failures = 0, saveMessages = 0;
        for (long k = 0; k < kMostTurns; ++k) {
            p.armAtSave = AllocationLimit{k};
            p.press();
            testing_support::allocationLimit() = {};
            p.armAtSave.reset();
            const std::string why = "allocation " + std::to_string(k) + " of a save to a file of " +
                                    std::to_string(names) + " names";
            if (!p.failedAsItShould(why)) break;
            ASSERT_LT(k + 1, kMostTurns) << "the save never completed";
            ++failures;
            if (p.host.errorBoxes[0].text == "Not enough memory to save \"C:\\out\\Pistol.ini\".") ++saveMessages;
            p.nextTurn();
        }
        EXPECT_GT(saveMessages, 3) << names;
        EXPECT_GE(failures, saveMessages) << names;
    }
}

}  // namespace
