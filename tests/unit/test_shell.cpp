// The shell: command-line split, font heights, docking, the edit box's change notification,
// buttons' click values and the main window's start and close.
#include <gtest/gtest.h>

#include "platform/headless/headless_platform.h"
#include "shell/command_line.h"
#include "shell/visual.h"

using namespace vantrel;
using platform::headless::HeadlessPlatform;

namespace {

// Blanks, tabs and control characters part the words, except between quotes. The quotes stay in
// the word, an empty pair gives no word, and an open quote runs to the end of the line. So a"b c"d
// stays one word.
TEST(CommandLine, SplitsIntoWords) {
    struct Case {
        const char* line;
        std::vector<std::string> words;
    } cases[] = {
        {"", {}},
        {"prog", {"prog"}},
        {"  prog\t/ih  x ", {"prog", "/ih", "x"}},
        {"\"C:\\Program Files\\v.exe\" /ih", {"\"C:\\Program Files\\v.exe\"", "/ih"}},
        {"prog \"\" /ih", {"prog", "/ih"}},
        {"prog a\"b c\"d", {"prog", "a\"b c\"d"}},
        {"prog\x01\x1f" "a", {"prog", "a"}},
        {"prog \"unclosed rest", {"prog", "\"unclosed rest"}},
    };
    for (const auto& c : cases) EXPECT_EQ(splitCommandLine(c.line), c.words) << c.line;
}

// The argument is the word after the program, less one enclosing pair of quotes and otherwise
// unchanged: /IH keeps its capitals and /ih2 its digit, so telling the switch apart is left to the
// caller.
TEST(CommandLine, FirstArgumentAndTheInfoSwitch) {
    struct Case {
        const char* line;
        std::string arg;
    } cases[] = {
        {"prog", ""},
        {"prog /ih", "/ih"},
        {"prog /ih more args", "/ih"},
        {"prog \"/ih\"", "/ih"},
        {"\"C:\\My Tools\\vantrel.exe\" /ih", "/ih"},
        {"prog /IH", "/IH"},
        {"prog -ih", "-ih"},
        {"prog /ih2", "/ih2"},
        {"prog \"\"", ""},
        {"prog \"", "\""},  // one quote is not a pair
        {"prog \"\"\"", "\""},  // three quotes: the enclosing pair goes
    };
    for (const auto& c : cases) EXPECT_EQ(firstArgument(c.line), c.arg) << c.line;
}

TEST(Geometry, FontPixelHeightAndDocking) {
    // Points times dpi over 72, rounded to the nearest: 8 x 96 / 72 = 10.67 gives 11, and 8 x 120
    // / 72 = 13.33 gives 13. The minus sign tells Windows that this is the height of the
    // characters, not of the whole cell.
    EXPECT_EQ(platform::fontPixelHeight(8, 96), -11);
    EXPECT_EQ(platform::fontPixelHeight(8, 120), -13);
    EXPECT_EQ(platform::fontPixelHeight(8, 144), -16);
    EXPECT_EQ(platform::fontPixelHeight(10, 96), -13);
    // The editor along the bottom of the real client area, whatever the frame leaves.
    EXPECT_EQ(alignedRect(platform::Align::Bottom, {0, 114, 488, 455}, 488, 569), (platform::Rect{0, 114, 488, 455}));
    // The top moves to 578 - 455 = 123 and the width stretches to 490, while the height is kept.
    EXPECT_EQ(alignedRect(platform::Align::Bottom, {0, 114, 488, 455}, 490, 578), (platform::Rect{0, 123, 490, 455}));
    EXPECT_EQ(alignedRect(platform::Align::None, {5, 90, 435, 20}, 490, 578), (platform::Rect{5, 90, 435, 20}));
}

// The order of the members matters: they are destroyed in reverse, so the edit goes before the
// form whose window it was given, and the host goes last. The live flag is not part of the fixture
// and outlasts it, so the destructor turns it off for the tests that follow.
class EditBoxTest : public ::testing::Test {
protected:
    EditBoxTest() {
        platform::MainWindowSettings settings;
        form = std::make_unique<THIMainForm>("MainForm", host, settings);
        platform::ControlSettings c;
        c.controlId = 103;
        edit = std::make_unique<THIEdit>("TargetFolderEdit", host, form->window(), c);
        box = host.editById(103);
        edit->onChange.connect([this](TData& v, std::uint16_t) { changes.push_back(v.toText()); });
        Runtime::setLive(true);
    }
    ~EditBoxTest() override { Runtime::setLive(false); }

    HeadlessPlatform host;
    std::unique_ptr<THIMainForm> form;
    std::unique_ptr<THIEdit> edit;
    platform::headless::HeadlessEditBox* box = nullptr;
    std::vector<std::string> changes;
};

TEST_F(EditBoxTest, ChangeNotificationSequence) {
    EXPECT_TRUE(changes.empty()) << "the initial text fires nothing";
    box->type("a");
    EXPECT_EQ(changes, (std::vector<std::string>{"a"}));

    TData same = TData::str("a");
    edit->doText(same, 0);  // the same text still fires once
    EXPECT_EQ(changes.size(), 2u);
    EXPECT_TRUE(same.isNone()) << "the value is used up";

    TData quiet = TData::str("quiet");
    edit->doTextQuiet(quiet, 1);  // fires nothing
    EXPECT_EQ(changes.size(), 2u);
    EXPECT_EQ(box->text(), "quiet");

    box->type("!");  // the next change fires again
    // The caret was left at 1 after the a, and both writes kept it, so the ! lands behind the q. A
    // quiet write silences itself and not the typing after it.
    EXPECT_EQ(changes.back(), "q!uiet");  // typed at the kept caret index
    EXPECT_EQ(changes.size(), 3u);

    TData none;
    edit->doText(none, 0);  // no value writes the empty text, and fires
    EXPECT_EQ(box->text(), "");
    EXPECT_EQ(changes.back(), "");
    EXPECT_EQ(edit->text(0).kind, DataKind::Str) << "an empty box answers the empty string";
}

TEST_F(EditBoxTest, SetTextKeepsTheCaretIndex) {
    box->type("abcdef");
    box->setCaretIndex(3);
    TData same = TData::str("uvwxyz");
    edit->doText(same, 0);
    EXPECT_EQ(box->caretIndex(), 3);
    // The kept index 3 lies past the two characters of this text, so the caret moves back to the
    // end.
    TData shorter = TData::str("uv");
    edit->doTextQuiet(shorter, 1);
    EXPECT_EQ(box->caretIndex(), 2);
}

TEST_F(EditBoxTest, ChangeEventCanRewriteTheBoxQuietlyInOnePass) {
    // The target folder's loop: the change event rewrites the box quietly, and it ends.
    int passes = 0;
    edit->onChange.connect([this, &passes](TData& v, std::uint16_t) {
        ++passes;
        std::string s = v.toText();
        for (char& ch : s)
            if (ch == '\\') ch = '/';
        TData out = TData::str(s);
        // With doText this would call itself without end, since even unchanged text fires the
        // event.
        edit->doTextQuiet(out, 1);
    });
    box->type("a\\");
    EXPECT_EQ(passes, 1);
    EXPECT_EQ(box->text(), "a/");
    EXPECT_EQ(box->caretIndex(), 2);
}

TEST(Button, ClickValues) {
    HeadlessPlatform host;
    platform::MainWindowSettings settings;
    THIMainForm form("MainForm", host, settings);
    platform::ControlSettings c;
    c.text = "Devices";
    THIButton devices("DevicesButton", host, form.window(), c, TData::str("Base.rte/Devices/"));
    c.text = "Load";
    THIButton load("LoadButton", host, form.window(), c, TData::none());
    std::vector<TData> got;
    auto record = [&](TData& v, std::uint16_t) {
        got.push_back(v);
        v = TData::str("spoiled");  // a receiver's change must not reach the next click
    };
    devices.onClick.connect(record);
    load.onClick.connect(record);
    // The form is not started here, so the flag is set by hand, and put back before the checks
    // because it outlives the test.
    Runtime::setLive(true);
    host.buttonByText("Devices")->click();
    host.buttonByText("Devices")->click();
    host.buttonByText("Load")->click();
    Runtime::setLive(false);
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].toText(), "Base.rte/Devices/");
    EXPECT_EQ(got[1].toText(), "Base.rte/Devices/");
    EXPECT_TRUE(got[2].isNone());
}

// onCreate has to fire before the window is shown: the receiver notes the visibility at that
// moment, and the expected entry is the plain created. A close that goes ahead fires onClose and
// turns the live flag off.
TEST(MainForm, StartMakesLiveAndShowsCloseMakesInert) {
    HeadlessPlatform host;
    platform::MainWindowSettings settings;
    THIMainForm form("MainForm", host, settings);
    std::vector<std::string> seen;
    form.onCreate.connect([&](TData&, std::uint16_t) { seen.push_back(host.mainWindow->visible ? "created-visible" : "created"); });
    form.onClose.connect([&](TData&, std::uint16_t) { seen.push_back("close"); });
    EXPECT_FALSE(Runtime::live());
    form.start();
    EXPECT_TRUE(Runtime::live());
    EXPECT_TRUE(host.mainWindow->taskbarShown);
    EXPECT_TRUE(host.mainWindow->visible);
    EXPECT_TRUE(host.mainWindow->requestClose());
    EXPECT_FALSE(Runtime::live());
    EXPECT_EQ(seen, (std::vector<std::string>{"created", "close"}));
}

TEST(MainForm, NonZeroCloseQueryCancelsTheClose) {
    HeadlessPlatform host;
    platform::MainWindowSettings settings;
    THIMainForm form("MainForm", host, settings);
    form.closeQuery.connect([](std::uint16_t) { return TData::integer(1); });
    form.start();
    EXPECT_FALSE(host.mainWindow->requestClose());
    EXPECT_TRUE(Runtime::live());
    // The refused close leaves the form live, so the test has to reset the flag itself; the start
    // test above expects it to be off at first.
    Runtime::setLive(false);
}

}  // namespace
