// The workflow elements that reach the system: file dialogs, clipboard and launcher.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/headless/headless_platform.h"
#include "runtime/link.h"
#include "workflow/clipboard.h"
#include "workflow/file_dialog.h"
#include "workflow/win_exec.h"

using namespace vantrel;
using namespace vantrel::platform;

namespace {

// The test framework builds a new fixture for each test, so request lists, files and error boxes
// start fresh. The elements under test are locals of the test body and are destroyed before the
// platform and window they were given.
class PlatformElements : public ::testing::Test {
protected:
    void SetUp() override {
        // The live flag is static, shared by the whole test process, so TearDown has to set it
        // back for tests that follow.
        Runtime::setLive(true);
        window = platform.windows().createMainWindow({});
        // The subscript alone creates the entry, so both programs exist as empty files before a
        // test body runs.
        for (const char* program : {"notepad.exe", "calc.exe"}) platform.files[std::string("C:\\windows\\system32\\") + program];
    }
    void TearDown() override { Runtime::setLive(false); }

    // The dialog answers with these bytes (the rest of the buffer zero) and this index.
    void answer(const std::string& bytes, std::uint32_t index = 1) {
        // The lambda captures by copy because it runs later, from doExecute, when the arguments of
        // answer() are gone. The bytes must fit in r.file, as std::copy checks no bounds; the
        // buffers are 65520 bytes for open and 262 for save.
        platform.answerDialog = [bytes, index](DialogBuffer& r) {
            // Clearing first removes the preset name and supplies the closing NULs: an answer that
            // ends with one NUL gets its second from here.
            std::fill(r.file.begin(), r.file.end(), '\0');
            std::copy(bytes.begin(), bytes.end(), r.file.begin());
            r.filterIndex = index;
            // True means the user accepted; with no answerDialog set, the dialog counts as
            // cancelled.
            return true;
        };
    }

    headless::HeadlessPlatform platform;
    // Declared after the platform, so it is destroyed before it.
    std::unique_ptr<MainWindow> window;
    std::vector<std::string> selected, cancelled;

    // The handlers capture this and append to the fixture's two lists. Dialogs recorded in the
    // same test therefore share them, in the order in which their events fire.
    void record(FileDialogElement& d) {
        d.onSelect.connect([this](TData& v, std::uint16_t) { selected.push_back(v.toText()); });
        d.onCancel.connect([this](TData& v, std::uint16_t) {
            // A none value is written as "none" so that it can be told from an empty string.
            cancelled.push_back(v.isNone() ? "none" : v.toText());
        });
    }
};

// The length is passed because a string built from a bare literal would stop at its first NUL. It
// may count the literal's own terminator but nothing beyond: "several files" below has 23 written
// characters and passes 24.
std::string bytes(const char* s, std::size_t n) { return std::string(s, n); }

// The dialogs as the program sets them up.
const FileDialogSettings kOpenSettings{"Open Dialog", "All", ".", "nul", "Vantrel 0.2"};
// In order, the fields are the title, the filter, the initial folder, the preset name and the
// caption for error boxes.
const FileDialogSettings kSaveSettings{"Save Dialog", "All", ".", "nul", "Vantrel 0.2"};

// NUL, CR and CR LF each end an entry, while a lone LF belongs to the text. So "a", NUL, CR, "b"
// gives an empty entry between the two breaks, but two NULs in a row end the list and "y" and "z"
// after them are not read.
TEST(DialogBuffer, MultiSelectParsing) {
    struct Case {
        const char* why;
        std::string buffer;
        std::vector<std::string> entries;
    } cases[] = {
        {"one file", bytes("C:\\Mods\\a.ini\0\0\0\0", 16), {"C:\\Mods\\a.ini"}},
        {"several files", bytes("C:\\Mods\0a.ini\0b.ini\0\0zz", 24), {"C:\\Mods", "a.ini", "b.ini"}},
        {"double NUL ends the list", bytes("x\0\0y\0z\0\0", 8), {"x"}},
        {"no NUL at all", "abc", {"abc"}},
        {"single NUL at the buffer end", bytes("a\0b\0", 4), {"a", "b"}},
        {"CR LF is one break", "a\r\nb\r\n", {"a", "b"}},
        {"lone LF is text", "a\nb", {"a\nb"}},
        {"empty entry between breaks", bytes("a\0\rb\0\0", 6), {"a", "", "b"}},
        {"nothing returned", bytes("\0\0", 2), {}},
        {"empty buffer", "", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(parseMultiSelectBuffer(c.buffer), c.entries) << c.why;
}

// What the open dialog's buffer names once it is read: a buffer that the names filled without the closing
// double NUL was cut, and its last name is no file.
TEST(DialogBuffer, ChosenFiles) {
    // The first entry is the folder when names follow it. Without a double NUL the last entry is
    // dropped even if one NUL follows it: "b.in" goes and a.ini stays. In the case with the cut
    // last name, the octal escape takes three digits, so the buffer holds one NUL and then the
    // text "1596nn", which is the entry dropped.
    struct Case {
        const char* why;
        std::string buffer;
        std::vector<std::string> files;
    } cases[] = {
        {"one file", bytes("C:\\Mods\\a.ini\0\0\0", 15), {"C:\\Mods\\a.ini"}},
        {"a folder and two names", bytes("C:\\Mods\0a.ini\0b.ini\0\0", 21), {"C:\\Mods\\a.ini", "C:\\Mods\\b.ini"}},
        {"full: the cut last name goes", bytes("C:\\Mods\0a.ini\0b.ini\0001596nn", 27), {"C:\\Mods\\a.ini", "C:\\Mods\\b.ini"}},
        {"full up to a single NUL", bytes("C:\\Mods\0a.ini\0b.in\0", 19), {"C:\\Mods\\a.ini"}},
        {"full after the folder: no file", bytes("C:\\Mods\0a.i", 11), {}},
        {"full with one cut path", "C:\\Mods\\a.i", {}},
        {"nothing returned", bytes("\0\0", 2), {}},
    };
    for (const auto& c : cases) EXPECT_EQ(chosenFiles(c.buffer), c.files) << c.why;
}

// Each separator after the first place becomes one NUL, and two more close the list. "|x|" thus
// gives "|x", one NUL for the last bar and two at the end: 5 bytes.
TEST(DialogBuffer, FilterBytes) {
    EXPECT_EQ(dialogFilterBytes("All"), bytes("All\0\0", 5));
    EXPECT_EQ(dialogFilterBytes("Text|*.txt|All|*.*"), bytes("Text\0*.txt\0All\0*.*\0\0", 20));
    EXPECT_EQ(dialogFilterBytes("|x|"), bytes("|x\0\0\0", 5));  // a "|" in first place stays
}

TEST_F(PlatformElements, RequestFieldsOfBothDialogs) {
    THIODialog open("OpenDialog", platform, window.get(), kOpenSettings, true, true);
    THISDialog save("SaveDialog", platform, window.get(), kSaveSettings);
    struct Case {
        FileDialogElement* dialog;
        bool save;
        std::size_t bufferSize;
        std::string title;
        std::uint32_t flags;
    } cases[] = {
        {&open, false, 65520, "Open Dialog",
         kOfnAllowMultiSelect | kOfnNoValidate | kOfnExplorer | kOfnLongNames | kOfnEnableSizing},
        {&save, true, 262, "Save Dialog",
         kOfnFileMustExist | kOfnHideReadOnly | kOfnOverwritePrompt | kOfnPathMustExist | kOfnExplorer |
             kOfnLongNames | kOfnEnableSizing},
    };
    for (const auto& c : cases) {
        // Both dialogs send to the same platform, so the list is emptied to make index 0 this
        // case's request.
        platform.dialogRequests.clear();
        // A string is passed on purpose: the buffer must still start with the preset "nul", not
        // with this text.
        TData v = TData::str("the triggering value is no name");
        c.dialog->doExecute(v, 0);
        ASSERT_EQ(platform.dialogRequests.size(), 1u) << c.title;
        const DialogBuffer& r = platform.dialogRequests[0];
        EXPECT_EQ(r.save, c.save) << c.title;
        EXPECT_EQ(r.owner, window->nativeHandle()) << c.title;
        EXPECT_TRUE(r.hasFilter) << c.title;
        EXPECT_EQ(r.filter, bytes("All\0\0", 5)) << c.title;
        EXPECT_EQ(r.filterIndex, 0u) << c.title;
        ASSERT_EQ(r.file.size(), c.bufferSize) << c.title;
        // Comparing four bytes also checks the NUL that ends the preset.
        EXPECT_EQ(std::string(r.file.data(), 4), bytes("nul\0", 4)) << c.title;
        EXPECT_EQ(r.initialDir, ".") << c.title;
        EXPECT_EQ(r.title, c.title);
        EXPECT_EQ(r.flags, c.flags) << c.title;
        EXPECT_EQ(r.defExt, "") << c.title;
    }
}

TEST_F(PlatformElements, EmptyFilterAndLongPreset) {
    const std::string longName(300, 'n');
    // The save buffer has 262 bytes, so 261 of the 300 characters fit before the closing NUL. An
    // empty filter is sent as no filter at all, and a null window gives a request without an
    // owner.
    THISDialog save("SaveDialog", platform, nullptr, {"Save Dialog", "", ".", longName, "Vantrel 0.2"});
    TData v;
    save.doExecute(v, 0);
    const DialogBuffer& r = platform.dialogRequests.at(0);
    EXPECT_FALSE(r.hasFilter);
    EXPECT_EQ(r.owner, nullptr);
    EXPECT_EQ(std::string(r.file.data()), std::string(261, 'n'));  // cut to the size minus one
    EXPECT_EQ(r.file.back(), '\0');
}

TEST_F(PlatformElements, FilterIndexCarriesOverAndPresetReturnsEachTime) {
    THIODialog open("OpenDialog", platform, window.get(), kOpenSettings, true, true);
    record(open);
    answer("C:\\a.ini", 3);
    TData v;
    open.doExecute(v, 0);
    EXPECT_EQ(open.filterIndex(), 3u);
    platform.answerDialog = nullptr;  // the user cancels
    open.doExecute(v, 0);
    // The second cancelled run shows that cancelling keeps index 3 too, not only the accepted run
    // before it.
    open.doExecute(v, 0);
    ASSERT_EQ(platform.dialogRequests.size(), 3u);
    EXPECT_EQ(platform.dialogRequests[1].filterIndex, 3u);
    EXPECT_EQ(platform.dialogRequests[2].filterIndex, 3u);
    // The first request shows "nul" although it was answered with a path, because requests are
    // recorded before the answer is written.
    for (const auto& r : platform.dialogRequests) EXPECT_EQ(std::string(r.file.data()), "nul");
}

TEST_F(PlatformElements, OpenFiresOneEntryOrFolderAndEachName) {
    THIODialog open("OpenDialog", platform, window.get(), kOpenSettings, true, true);
    record(open);
    TData v;

    answer("C:\\Game\\Mods\\Pistol.rte\\Pistol.ini");
    open.doExecute(v, 0);
    EXPECT_EQ(selected, (std::vector<std::string>{"C:\\Game\\Mods\\Pistol.rte\\Pistol.ini"}));
    EXPECT_EQ(open.currentFileName(), "C:\\Game\\Mods\\Pistol.rte\\Pistol.ini");

    // The handlers only append, so the first run's name must go before the second is compared.
    selected.clear();
    answer(bytes("C:\\Mods\0a.ini\0b.ini\0", 20));
    open.doExecute(v, 0);
    EXPECT_EQ(selected, (std::vector<std::string>{"C:\\Mods\\a.ini", "C:\\Mods\\b.ini"}));
    // With several files chosen there is no single current name, so it reads empty.
    EXPECT_EQ(open.currentFileName(), "");
    EXPECT_TRUE(cancelled.empty());
}

// "?" stands where the dialog lost a character: the name ends its road, and the user is told.
TEST_F(PlatformElements, ANameWithLostCharactersSaysSo) {
    THIODialog open("OpenDialog", platform, window.get(), {"Open Dialog", "All", ".", "nul", "Caption"}, true,
                    true);
    record(open);
    answer(bytes("C:\\Mods\0ok.ini\0N?me.ini\0\0", 25));
    TData v;
    open.doExecute(v, 0);
    // The readable name before the damaged one is still delivered; only the damaged one turns into
    // an error box.
    EXPECT_EQ(selected, (std::vector<std::string>{"C:\\Mods\\ok.ini"}));
    ASSERT_EQ(platform.errorBoxes.size(), 1u);
    EXPECT_EQ(platform.errorBoxes[0].caption, "Caption");
    EXPECT_EQ(platform.errorBoxes[0].text,
              "Cannot read \"C:\\Mods\\N?me.ini\": its name holds characters outside the system's code page.");
}

TEST_F(PlatformElements, CancelFiresNoneAndClearsTheName) {
    THIODialog open("OpenDialog", platform, window.get(), kOpenSettings, true, true);
    THISDialog save("SaveDialog", platform, window.get(), kSaveSettings);
    record(open);
    record(save);
    // The trigger holds text so that "none" in the results proves the cancel event does not pass
    // it on.
    TData v = TData::str("x");
    open.doExecute(v, 0);
    save.doExecute(v, 0);
    EXPECT_TRUE(selected.empty());
    EXPECT_EQ(cancelled, (std::vector<std::string>{"none", "none"}));
    EXPECT_EQ(open.currentFileName(), "");
    EXPECT_EQ(save.currentFileName(), "");
}

TEST_F(PlatformElements, SaveFiresTheNameUpToItsFirstNul) {
    THISDialog save("SaveDialog", platform, window.get(), kSaveSettings);
    record(save);
    // The save dialog does not split its buffer: "more" after the first NUL is ignored, where an
    // open dialog would take it as a name in a folder.
    answer(bytes("C:\\out.ini\0more\0", 16), 2);
    TData v;
    save.doExecute(v, 0);
    EXPECT_EQ(selected, (std::vector<std::string>{"C:\\out.ini"}));
    EXPECT_EQ(save.filterIndex(), 2u);
}

TEST_F(PlatformElements, ClipboardCallSequence) {
    struct Case {
        const char* why;
        bool busy;
        std::string text;
        std::vector<std::string> calls;
        std::string clipboard;
    } cases[] = {
        {"text", false, "IncludeFile = Base.rte/Devices/Pistol.rte/Pistol.ini", {"open", "empty", "set", "close"},
         "IncludeFile = Base.rte/Devices/Pistol.rte/Pistol.ini"},
        {"empty text", false, "", {"open", "empty", "close"}, ""},
        {"busy clipboard", true, "new", {"open"}, "old"},
    };
    for (const auto& c : cases) {
        // A platform for each case keeps calls and text from carrying over. Empty text still
        // empties the clipboard, so "old" is lost without a "set"; a busy clipboard fails at
        // "open" and keeps "old".
        headless::HeadlessPlatform p;
        p.clipboardText = "old";
        p.clipboardBusy = c.busy;
        headless::HeadlessMainWindow owner({}, 490, 578);
        THIClipboard port("ClipboardPort", p, &owner);
        TData v = TData::str(c.text);
        port.doPutText(v, 0);
        EXPECT_EQ(p.clipboardCalls, c.calls) << c.why;
        // This holds for the busy case as well, since the owner is noted when opening is tried.
        EXPECT_EQ(p.clipboardOwner, owner.nativeHandle()) << c.why << ": the clipboard is opened by the main window";
        EXPECT_EQ(p.clipboardText, c.clipboard) << c.why;
    }
}

// Program and arguments are joined by one blank and the result is trimmed, which is why empty
// arguments leave no blank behind. The double blank inside "a  b" stays.
TEST(CommandLine, TrimsControlCharactersAtBothEndsOnly) {
    struct Case {
        std::string program, arguments, line;
    } cases[] = {
        {"notepad.exe", ".\\Base.rte\\Devices.ini", "notepad.exe .\\Base.rte\\Devices.ini"},
        {"\t notepad.exe", "a  b \r\n\x01", "notepad.exe a  b"},
        {"my program.exe", "", "my program.exe"},  // nothing is quoted
        {"", "", ""},
        {"\x7F", "", "\x7F"},  // only codes up to 0x20 are trimmed
    };
    for (const auto& c : cases) EXPECT_EQ(commandLine(c.program, c.arguments), c.line) << c.program;
}

TEST_F(PlatformElements, LauncherStartsNotepadOnTheIndex) {
    THIWinExec launcher("IndexLauncher", platform, "notepad.exe", ".\\Base.rte\\Devices.ini", 1);
    int started = 0;
    // A none value adds 1 and any other adds 100, so the total of 1 checks both the count and the
    // value.
    launcher.onStarted.connect([&](TData& v, std::uint16_t) { started += v.isNone() ? 1 : 100; });
    platform.startFolderPath = "C:\\Game";

    TData click = TData::str("click value");
    launcher.doRun(click, 0);
    ASSERT_EQ(platform.started.size(), 1u);
    // A copy, not a reference: the second doRun adds to platform.started, which may move its
    // elements.
    const ProgramStart s = platform.started[0];
    EXPECT_EQ(s.programName, "notepad.exe");
    EXPECT_EQ(s.commandLine, "notepad.exe .\\Base.rte\\Devices.ini");
    // 11 characters of program, one blank and 22 of arguments.
    EXPECT_EQ(s.commandLine.size(), 34u);
    EXPECT_EQ(s.show, 1);
    EXPECT_EQ(s.workingFolder, "C:\\Game");
    EXPECT_EQ(started, 1);

    // WinExec reports success with values above 31, so this is the highest failing one. The
    // attempt is still recorded, but onStarted does not fire.
    platform.startResult = 31;  // not started
    launcher.doRun(click, 0);
    EXPECT_EQ(platform.started.size(), 2u);
    EXPECT_EQ(platform.started[1].commandLine, s.commandLine);
    EXPECT_EQ(started, 1);
}

TEST_F(PlatformElements, LauncherWithEmptyPropertiesTakesTheTriggeringValueOnce) {
    THIWinExec launcher("Launcher", platform, "", "", 1);
    TData v = TData::str("calc.exe");
    // The program name takes the value and the arguments do not; if both took it, the line would
    // read "calc.exe calc.exe".
    launcher.doRun(v, 0);
    ASSERT_EQ(platform.started.size(), 1u);
    EXPECT_EQ(platform.started[0].programName, "calc.exe");
    EXPECT_EQ(platform.started[0].commandLine, "calc.exe");  // arguments read empty, blank trimmed
}

}  // namespace
