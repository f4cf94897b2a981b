// The workflow's stateful elements: named variables and the string list with its save.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/headless/headless_platform.h"
#include "runtime/link.h"
#include "text/text_source.h"
#include "workflow/global_var.h"
#include "workflow/str_list.h"

using namespace vantrel;

namespace {

class StateElements : public ::testing::Test {
protected:
    void SetUp() override {
        GlobalVarTable::resetForTests();
        Runtime::setLive(true);
    }
    void TearDown() override {
        Runtime::setLive(false);
        GlobalVarTable::resetForTests();
    }
    platform::headless::HeadlessPlatform platform;
};

TEST_F(StateElements, VariableNamesFoldOnlyAsciiLetters) {
    THIGlobalVar namen("FileNameVar", "namen");
    THIGlobalVar upper("Upper", "NaMeN");
    THIGlobalVar accentLower("AccentLower", "\xE9t\xE9");
    THIGlobalVar accentUpper("AccentUpper", "\xC9T\xC9");  // not folded: another variable

    EXPECT_TRUE(namen.value(0).isNone());  // a fresh binding holds none
    namen.setValue(TData::str("Pistol.ini"));
    EXPECT_EQ(upper.value(0).toText(), "Pistol.ini");

    accentLower.setValue(TData::str("lower"));
    EXPECT_TRUE(accentUpper.value(0).isNone());
    EXPECT_EQ(GlobalVarTable::key("AZaz@[`{\xC9"), "azaz@[`{\xC9");
}

TEST_F(StateElements, EmptyNameBindsToNothing) {
    THIGlobalVar nameless("Nameless", "");
    THIGlobalVar other("Other", "");
    int fired = 0;
    nameless.onValue.connect([&](TData&, std::uint16_t) { ++fired; });
    TData v = TData::str("x");
    nameless.doValue(v, 0);
    EXPECT_TRUE(nameless.value(0).isNone());
    EXPECT_TRUE(other.value(0).isNone());
    EXPECT_EQ(fired, 1);
}

TEST_F(StateElements, SetStoresOneCopyAndFiresAfterStoring) {
    THIGlobalVar writer("Writer", "namen");
    THIGlobalVar reader("Reader", "namen");
    std::vector<std::string> seenInEvent;
    writer.onValue.connect([&](TData& v, std::uint16_t) {
        seenInEvent.push_back(v.toText() + "|" + reader.value(0).toText());
    });

    TData v = TData::integer(7);
    v.next = std::make_unique<TData>(TData::str("chained"));
    writer.doValue(v, 0);

    TData stored = reader.value(0);
    EXPECT_EQ(stored.kind, DataKind::Int);
    EXPECT_EQ(stored.idata, 7);
    EXPECT_FALSE(stored.next);  // the chain is dropped
    EXPECT_EQ(seenInEvent, (std::vector<std::string>{"7|7"}));

    // A read is a copy: changing it leaves the variable as it was.
    stored.idata = 99;
    EXPECT_EQ(reader.value(0).idata, 7);

    // The empty string is kept as a string, not as none.
    writer.setValue(TData::str(""));
    EXPECT_EQ(reader.value(0).kind, DataKind::Str);
}

TEST_F(StateElements, TableResetGivesFreshEntries) {
    {
        THIGlobalVar first("FileNameVar", "namen");
        first.setValue(TData::str("old"));
    }
    THIGlobalVar again("FileNameVar", "namen");
    EXPECT_EQ(again.value(0).toText(), "old");  // entries outlive their elements
    GlobalVarTable::resetForTests();
    THIGlobalVar fresh("FileNameVar", "namen");
    EXPECT_TRUE(fresh.value(0).isNone());
    EXPECT_EQ(again.value(0).toText(), "old");  // an element bound before the reset stays valid
}

TEST_F(StateElements, ListTextFormAndAdd) {
    THIStrList list("DefinitionList", platform);
    EXPECT_EQ(list.textForm(), "");

    std::vector<std::size_t> sizesWhenAdded;
    std::vector<DataKind> addKinds;
    list.onAdd.connect([&](TData& v, std::uint16_t) {
        sizesWhenAdded.push_back(list.entries().size());
        addKinds.push_back(v.kind);
    });
    TData first = TData::str("A\r\nB\r\n");
    list.doAdd(first, 0);
    TData none;
    list.doAdd(none, 0);
    TData number = TData::integer(5);
    list.doAdd(number, 0);

    EXPECT_EQ(list.entries(), (std::vector<std::string>{"A\r\nB\r\n", "", "5"}));
    EXPECT_EQ(list.textForm(), "A\r\nB\r\n\r\n\r\n5\r\n");
    EXPECT_EQ(sizesWhenAdded, (std::vector<std::size_t>{1, 2, 3}));
    EXPECT_EQ(addKinds, (std::vector<DataKind>(3, DataKind::None)));
}

TEST_F(StateElements, SaveWritesExactlyTheTextForm) {
    THIStrList list("DefinitionList", platform);
    platform.files["C:\\out.ini"] = std::string(100, 'x');  // longer than the new text
    TData entry = TData::str("A\r\nB\r\n");
    list.doAdd(entry, 5);

    TData path = TData::str("C:\\out.ini");
    list.doSave(path, 5);
    EXPECT_EQ(platform.files["C:\\out.ini"], "A\r\nB\r\n\r\n");

    // An empty list writes an empty file; the entries stay after a save.
    THIStrList empty("Empty", platform);
    TData other = TData::str("C:\\empty.ini");
    empty.doSave(other, 0);
    EXPECT_EQ(platform.files.at("C:\\empty.ini"), "");
    EXPECT_EQ(list.entries().size(), 1u);
    EXPECT_TRUE(platform.errorBoxes.empty());
}

TEST_F(StateElements, SaveFailureKeepsTheOldFileAndSaysSo) {
    THIStrList list("DefinitionList", platform);
    list.caption = "Vantrel 0.2";  // set by the schema
    platform.files["C:\\locked.ini"] = "old";
    platform.unwritable["C:\\locked.ini"] = "The process cannot access the file.";
    TData entry = TData::str("new");
    list.doAdd(entry, 0);

    TData path = TData::str("C:\\locked.ini");
    list.doSave(path, 0);
    EXPECT_EQ(platform.files["C:\\locked.ini"], "old");
    ASSERT_EQ(platform.errorBoxes.size(), 1u);
    EXPECT_EQ(platform.errorBoxes[0].caption, "Vantrel 0.2");
    EXPECT_EQ(platform.errorBoxes[0].text,
              "Cannot save \"C:\\locked.ini\".\r\n\r\nThe process cannot access the file.");
}

// A list with an entry bigger than a block, held as shared blocks, beside small ones.
struct ThreeEntries {
    std::string big;
    std::vector<TData> values;
    ThreeEntries() {
        std::vector<std::string> blocks = {std::string(BlockWriter::kBlock, 'a'), "b\r\n", std::string(1000, 'c')};
        for (const std::string& b : blocks) big += b;
        values.push_back(TData::text(std::make_shared<BlockText>(std::move(blocks))));
        values.push_back(TData::str(""));
        values.push_back(TData::integer(5));
    }
    void addTo(THIStrList& list) {
        for (TData& v : values) list.doAdd(v, 0);
    }
};

TEST_F(StateElements, SaveStreamsTheEntriesInOrderAsExactBytes) {
    THIStrList list("DefinitionList", platform);
    ThreeEntries e;
    e.addTo(list);
    const std::string form = e.big + "\r\n\r\n5\r\n";
    EXPECT_TRUE(list.textForm() == form);
    EXPECT_EQ(list.size(), 3u);

    platform.files["C:\\out.ini"] = std::string(2 * form.size(), 'x');  // longer than the new text
    TData path = TData::str("C:\\out.ini");
    list.doSave(path, 0);
    EXPECT_TRUE(platform.files["C:\\out.ini"] == form);
    EXPECT_EQ(platform.files.size(), 1u);  // the temporary file is gone: it became the file
    EXPECT_FALSE(platform.disk.created.empty());
    EXPECT_TRUE(platform.errorBoxes.empty());
    EXPECT_EQ(list.size(), 3u);
}

// The disk fills up inside the second entry's break: through a new file beside the old one, and in place
// behind a backup (a file with several names).
TEST_F(StateElements, SaveFailingInTheMiddleKeepsTheOldFileAndLeavesNoTemporary) {
    for (std::uint32_t names : {1u, 2u}) {
        platform::headless::HeadlessPlatform host;
        THIStrList list("DefinitionList", host);
        list.caption = "Vantrel 0.2";
        ThreeEntries e;
        e.addTo(list);
        host.files["C:\\out.ini"] = "old";
        if (names > 1) host.disk.linkCounts["C:\\out.ini"] = names;
        host.disk.freeSpace = e.big.size();  // the marks beside take some first
        TData path = TData::str("C:\\out.ini");
        list.doSave(path, 0);
        EXPECT_EQ(host.files, (std::map<std::string, std::string>{{"C:\\out.ini", "old"}})) << names;
        // The lock, a note and the new file (in place too: the new bytes are made beside first).
        EXPECT_EQ(host.disk.created.size(), 3u) << names;
        ASSERT_EQ(host.errorBoxes.size(), 1u) << names;
        EXPECT_EQ(host.errorBoxes[0].caption, "Vantrel 0.2");
        EXPECT_EQ(host.errorBoxes[0].text,
                  "Cannot save \"C:\\out.ini\".\r\n\r\n" + host.disk.reasonFor(platform::FileErrorKind::DiskFull))
            << names;
        EXPECT_EQ(list.size(), 3u);
    }
}

TEST_F(StateElements, SaveWithoutNameDoesNothing) {
    THIStrList list("DefinitionList", platform);
    for (TData v : {TData::none(), TData::str("")}) list.doSave(v, 0);
    EXPECT_TRUE(platform.files.empty());
    EXPECT_TRUE(platform.errorBoxes.empty());

    // The file-name property, when set, wins over the incoming value.
    THIStrList named("Named", platform, "C:\\fixed.ini");
    TData v = TData::str("C:\\ignored.ini");
    named.doSave(v, 0);
    EXPECT_EQ(platform.files.count("C:\\fixed.ini"), 1u);
    EXPECT_EQ(platform.files.count("C:\\ignored.ini"), 0u);
}

}  // namespace
