// End-to-end tests of the editor control in the real exe: typed text is what "GO!" saves, the screen shows the
// rule's words in pure blue and the margin line at column 80, Tab stays in the text, and loads that cannot give
// text lose nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>

#include "driver.h"
#include "driver_dialogs.h"
#include "memo_view.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;
using namespace memo;

constexpr std::uint32_t kPureBlue = 0x0000FF, kPureBlack = 0x000000;

// vantrel.exe started in a folder of its own, with its main window up; an item folder "Item.rte" to load from.
class Editor : public ::testing::Test {
protected:
    void SetUp() override {
        item = work.path() / "Item.rte";
        fs::create_directories(item);
        app = std::make_unique<Program>(vantrelExe(), commandLine(vantrelExe(), ""), work.str());
        main = app->waitMainWindow();
        edit = child(main, vantrel::kIdDefinitionMemo);
    }
    void TearDown() override {
        if (!app->running()) return;
        EXPECT_TRUE(answers(main)) << "the program no longer handles messages";
        PostMessageA(main, WM_CLOSE, 0, 0);
        EXPECT_EQ(app->waitExit(), std::optional<DWORD>(0)) << "closing the window must end the process with 0";
    }
    std::string file(const std::string& name, const std::string& bytes) {
        const std::string path = (item / name).string();
        writeBytes(path, bytes);
        return path;
    }
    std::string shown() { return text(edit).value_or("<the editor did not answer>"); }
    std::string source() { return windowText(child(main, vantrel::kIdSourceFolderEdit)); }

    TempDir work{"editor"};
    fs::path item;
    std::unique_ptr<Program> app;
    HWND main = nullptr, edit = nullptr;
};

TEST_F(Editor, TypedTextIsExactlyWhatGoSaves) {
    Probe probe(main);
    ASSERT_TRUE(setFocus(edit));
    // Shifted and plain keys, Tab at a line start and Enter with auto-indent after it.
    probe.type(keysFor("[Device]\n\tMass = 20\nFilePath = Base.rte/Devices/Gun.png"));
    const std::string typed = "[Device]\r\n        Mass = 20\r\n        FilePath = Base.rte/Devices/Gun.png\r\n";
    ASSERT_EQ(shown(), typed);

    // The save dialog asks for an existing file; a longer one shows that the save cuts it.
    const std::string out = file("saved.ini", std::string(500, 'o'));
    saveThroughDialog(*app, main, out);
    EXPECT_EQ(readBytes(out), typed + "\r\n");
    EXPECT_EQ(shown(), typed) << "the save leaves the editor's text as it was";
}

// A file with lone LF line ends, as version control keeps definitions: each of its lines is a line of the editor,
// and an edit in one of them leaves every other byte of the file as it was.
TEST_F(Editor, ALoneLfFileShowsItsLinesAndSavesOnlyTheEditedOneChanged) {
    const std::string lines[] = {"[Device]", "\tMass = 20", "\tFilePath = Base.rte/Gun.png", "\t\tFrames = 2"};
    std::string bytes;
    for (const std::string& l : lines) bytes += l + "\n";
    loadThroughDialog(*app, main, file("lf.ini", bytes));
    ASSERT_TRUE(waitUntil([&] { return source() == "Item.rte/"; }));
    EXPECT_EQ(lineCount(edit), std::optional<std::size_t>(5)) << "four lines and the empty one after the last LF";
    for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(line(edit, i), std::optional<std::string>(lines[i])) << i;
    EXPECT_EQ(line(edit, 4), std::optional<std::string>(""));
    EXPECT_EQ(shown(), bytes + "\r\n");

    Probe probe(main);
    ASSERT_TRUE(setFocus(edit));
    probe.type(ctrlKey(VK_HOME));
    probe.type(keyStroke(VK_DOWN));
    probe.type(keyStroke(VK_END));
    probe.type(keysFor("0"));
    const std::string edited = "[Device]\n        Mass = 200\n\tFilePath = Base.rte/Gun.png\n\t\tFrames = 2\n\r\n";
    ASSERT_EQ(shown(), edited);
    EXPECT_EQ(line(edit, 1), std::optional<std::string>("        Mass = 200"));

    const std::string out = (item / "out.ini").string();
    saveThroughDialog(*app, main, out);
    EXPECT_EQ(readBytes(out), edited + "\r\n");
}

TEST_F(Editor, TabIsTypedIntoTheTextAndTheFocusStays) {
    Probe probe(main);
    ASSERT_TRUE(setFocus(edit));
    probe.type(keysFor("a\tb"));
    probe.type(keyStroke(VK_TAB, true));
    EXPECT_EQ(shown(), "a       b       \r\n");
    EXPECT_EQ(focus(main), edit) << "Tab and Shift+Tab typed into the editor move the focus nowhere";
}

// The visible pop-up list of the editor's process, or none.
HWND shownList(HWND editor) {
    struct Ctx {
        HWND found = nullptr;
    } ctx;
    EnumThreadWindows(
        GetWindowThreadProcessId(editor, nullptr),
        [](HWND w, LPARAM lp) -> BOOL {
            char cls[32] = {};
            GetClassNameA(w, cls, sizeof cls);
            if (lstrcmpiA(cls, "ListBox") != 0 || !IsWindowVisible(w)) return TRUE;
            reinterpret_cast<Ctx*>(lp)->found = w;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&ctx));
    return ctx.found;
}

// An entry of the list, asked for in UTF-16 (the form Wine carries it in between processes); the words are ASCII.
std::string listEntry(HWND list, int i) {
    wchar_t buf[256] = {};
    DWORD_PTR n = 0;
    if (!SendMessageTimeoutW(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(buf), SMTO_NORMAL, 10000,
                             &n))
        return "<no answer>";
    std::string s;
    for (const wchar_t* p = buf; *p; ++p) s += static_cast<char>(*p);
    return s;
}

// The words of the text starting with what is typed come up in a list beside the caret (after the key's own
// change is on the screen); Down moves its selection, Enter types the rest of the chosen word, and the list goes.
TEST_F(Editor, TheCompletionListOffersTheTextsWordsAndEnterTakesOne) {
    loadThroughDialog(*app, main, file("words.ini", "[Device]\n\tPresetName = Pistol\n\tPresetMass = 2\n\t"));
    ASSERT_TRUE(waitUntil([&] { return source() == "Item.rte/"; }));
    Probe probe(main);
    ASSERT_TRUE(setFocus(edit));
    probe.type(ctrlKey(VK_END));
    probe.type(keysFor("Pre"));
    HWND list = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (list = shownList(edit)) != nullptr; })) << "no list after typing a prefix";
    ASSERT_TRUE(waitUntil([&] { return SendMessageA(list, LB_GETCOUNT, 0, 0) == 2; }));
    const std::set<std::string> offered{listEntry(list, 0), listEntry(list, 1)};
    EXPECT_EQ(offered, (std::set<std::string>{"PresetMass", "PresetName"}));
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    ASSERT_TRUE(GetGUIThreadInfo(GetWindowThreadProcessId(edit, nullptr), &info));
    EXPECT_EQ(info.hwndFocus, edit) << "the list took the focus";
    probe.type(keyStroke(VK_DOWN));
    ASSERT_TRUE(waitUntil([&] { return SendMessageA(list, LB_GETCURSEL, 0, 0) == 1; }));
    const std::string chosen = listEntry(list, 1);
    probe.type(keyStroke(VK_RETURN));
    EXPECT_EQ(line(edit, 3), std::optional<std::string>("        " + chosen));
    EXPECT_TRUE(waitUntil([&] { return shownList(edit) == nullptr; })) << "the list stays after Enter";
    probe.type(keysFor(" Pre"));
    EXPECT_TRUE(waitUntil([&] { return shownList(edit) != nullptr; })) << "the list does not come back";
    probe.type(keyStroke(VK_ESCAPE));
    EXPECT_TRUE(waitUntil([&] { return shownList(edit) == nullptr; })) << "Escape leaves the list up";
}

// Which of a word's pixels are drawn, and whether all of them are in one colour (background, antialiased edges of
// that colour on it, or the colour itself).
struct WordPixels {
    int colour = 0;   // exactly the colour
    int foreign = 0;  // any pixel that is neither the background nor a shade between it and the colour
};

WordPixels inspect(const Picture& p, SIZE cell, int row, int col0, int col1, std::uint32_t colour,
                   std::uint32_t background) {
    WordPixels w;
    auto channel = [](std::uint32_t c, int shift) { return static_cast<int>((c >> shift) & 0xFF); };
    for (int y = row * cell.cy; y < (row + 1) * cell.cy; ++y)
        for (int x = kTextLeft + col0 * cell.cx; x < kTextLeft + col1 * cell.cx; ++x) {
            const std::uint32_t c = p.at(x, y);
            if (c == colour) ++w.colour;
            if (c == colour || c == background) continue;
            // A shade lies on the straight line between background and colour, channel by channel.
            bool between = true;
            for (int s : {0, 8, 16}) {
                const int lo = std::min(channel(colour, s), channel(background, s)),
                          hi = std::max(channel(colour, s), channel(background, s));
                between = between && channel(c, s) >= lo && channel(c, s) <= hi;
            }
            const int r = channel(c, 16), g = channel(c, 8), b = channel(c, 0);
            // Shades of black on white are greys; shades of pure blue keep blue full and red equal to green.
            const bool shade = colour == kPureBlue ? (b == 255 && r == g) : (r == g && g == b);
            if (!between || !shade) ++w.foreign;
        }
    return w;
}

TEST_F(Editor, ScreenShowsRuleWordsInPureBlueAndTheMarginLineAtColumnEighty) {
    const std::string longLine(100, 'x');
    loadThroughDialog(*app, main,
                      file("shot.ini",
                           "FilePath = Base.rte/Devices/Gun.png\r\n"
                           "a Base.rte b BASE.RTE xBase.rte Base.rt\r\n" +
                               longLine + "\r\n"));
    ASSERT_TRUE(waitUntil([&] { return source() == "Item.rte/"; }));
    const SIZE cell = editorCell();
    const std::uint32_t white = GetSysColor(COLOR_WINDOW) & 0xFFFFFF;
    const std::uint32_t background = (white & 0xFF) << 16 | (white & 0xFF00) | (white >> 16);  // COLORREF to RGB

    struct Word {
        int row, col0, col1;
        bool blue;
        const char* what;
    } words[] = {
        {0, 0, 8, false, "FilePath"},  {0, 9, 10, false, "="},          {0, 11, 35, true, "Base.rte/Devices/Gun.png"},
        {1, 0, 1, false, "a"},         {1, 2, 10, true, "Base.rte"},    {1, 11, 12, false, "b"},
        {1, 13, 21, true, "BASE.RTE"}, {1, 22, 31, false, "xBase.rte"}, {1, 32, 39, false, "Base.rt"},
    };
    Picture shot;
    // Painting follows the load through the message queue: wait until the first blue word is on the screen.
    ASSERT_TRUE(waitUntil([&] {
        shot = capture(edit);
        return shot.width > 35 * cell.cx && inspect(shot, cell, 0, 11, 35, kPureBlue, background).colour > 0;
    })) << "no pure blue on the screen where Base.rte/Devices/Gun.png stands";
    for (const Word& w : words) {
        SCOPED_TRACE(w.what);
        const WordPixels px = inspect(shot, cell, w.row, w.col0, w.col1, w.blue ? kPureBlue : kPureBlack, background);
        EXPECT_GT(px.colour, 0) << (w.blue ? "no pure blue pixel" : "no black pixel");
        EXPECT_EQ(px.foreign, 0) << "pixels in another colour";
    }
    // Nothing is drawn in the strip left of the first column (on the rows below the caret, which stands there).
    int strip = 0;
    for (int y = cell.cy; y < 3 * cell.cy; ++y)
        for (int x = 0; x < kTextLeft; ++x) strip += shot.at(x, y) != background;
    EXPECT_EQ(strip, 0) << "text drawn against the left border";
    // The blanks between words are not coloured.
    EXPECT_EQ(inspect(shot, cell, 1, 10, 11, kPureBlue, background).colour, 0);
    EXPECT_EQ(inspect(shot, cell, 1, 10, 11, kPureBlack, background).colour, 0);

    // Column 80 lies beyond the visible width: scroll right as the scroll bar's arrow does.
    const int scrolled = 20;
    for (int i = 0; i < scrolled; ++i) {
        DWORD_PTR ignored = 0;
        ASSERT_TRUE(SendMessageTimeoutA(edit, WM_HSCROLL, SB_LINEDOWN, 0, SMTO_ABORTIFHUNG, 2000, &ignored));
    }
    const int expectedX = kTextLeft + (80 - scrolled) * cell.cx;
    // Rows below the text show the straight line over their whole height: find every column that is pure blue
    // from the top of row 3 to the bottom of the last whole row. The scrolls have been handled, but the paint
    // of the last of them may still be on its way.
    std::set<int> lines;
    const bool found = waitUntil([&] {
        shot = capture(edit);
        lines.clear();
        const int top = 3 * cell.cy, bottom = (shot.height / cell.cy) * cell.cy;
        for (int x = 0; x < shot.width && bottom > top; ++x) {
            bool all = true;
            for (int y = top; y < bottom && all; ++y) all = shot.at(x, y) == kPureBlue;
            if (all) lines.insert(x);
        }
        return lines == std::set<int>{expectedX};
    });
    std::string xs;
    for (int x : lines) (xs += ' ') += std::to_string(x);  // not " " + s: GCC 12 misreads that as an overlapping copy
    ASSERT_TRUE(found) << "one blue line at x " << expectedX << " (column 80 of the scrolled view); found at" << xs;
    EXPECT_GE(kTextLeft + 80 * cell.cx, shot.width) << "column 80 lay within the view before scrolling";
    // On the long row the mark is a zig-zag: blue beside the line's place, and not straight down it.
    int beside = 0, down = 0;
    for (int y = 2 * cell.cy; y < 3 * cell.cy; ++y) {
        down += shot.at(expectedX, y) == kPureBlue;
        for (int dx : {-2, -1, 1, 2}) beside += shot.at(expectedX + dx, y) == kPureBlue;
    }
    EXPECT_GT(beside, 0) << "no zig-zag on the row longer than 80 characters";
    EXPECT_LT(down, cell.cy) << "a straight line on the row longer than 80 characters";
}

// Loads that cannot give text leave the typed text, its caret and its undo history; a binary file is cut by the
// text rules. The locked file brings a message, and so does a name of no file (missing, or a folder), which
// ends the load before the boxes change.
enum class Bad { Missing, Folder, Locked, Binary };
struct LoadCase {
    const char* name;
    Bad kind;
};
const LoadCase kLoads[] = {
    {"missing", Bad::Missing}, {"folder", Bad::Folder}, {"locked", Bad::Locked}, {"binary", Bad::Binary}};

void PrintTo(const LoadCase& c, std::ostream* os) { *os << c.name; }

class EditorLoad : public Editor, public ::testing::WithParamInterface<LoadCase> {};

TEST_P(EditorLoad, LosesNothing) {
    const Bad kind = GetParam().kind;
    Probe probe(main);
    ASSERT_TRUE(setFocus(edit));
    probe.type(keysFor("typed"));
    ASSERT_EQ(shown(), "typed\r\n");

    std::string path = (item / "name.ini").string();
    HANDLE lock = INVALID_HANDLE_VALUE;
    if (kind == Bad::Folder) fs::create_directories(path);
    if (kind == Bad::Locked) {
        file("name.ini", "locked text\r\n");
        lock = CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);  // no sharing
        ASSERT_NE(lock, INVALID_HANDLE_VALUE);
    }
    // A NUL inside a line ends it, a lone LF stays, 8-bit bytes pass, and a NUL at a line start ends the text.
    if (kind == Bad::Binary) file("name.ini", std::string("AB\0CD\r\nEF\nG\x01\xff\r\n\0H\r\nI", 20));

    loadThroughDialog(*app, main, path);
    if (kind == Bad::Locked) {
        HWND box = app->waitDialog(kMessageTitle);
        ASSERT_NE(box, nullptr) << "no message about the locked file";
        const std::string head = "Cannot read \"" + path + "\".\r\n\r\n";
        const std::string said = messageText(box);
        EXPECT_EQ(said.substr(0, head.size()), head);
        EXPECT_GT(said.size(), head.size() + 10) << "the system's reason is missing: " << said;
        pressOk(box);
    }
    const bool noFile = kind == Bad::Missing || kind == Bad::Folder;
    if (noFile) {
        HWND box = app->waitDialog(kMessageTitle);
        ASSERT_NE(box, nullptr) << "no message about the name of no file";
        EXPECT_EQ(messageText(box), "Cannot read \"" + path + "\": no such file.");
        pressOk(box);
    }
    // The folder box is set after the editor's load has run to its end, message included.
    ASSERT_TRUE(waitUntil([&] { return source() == (noFile ? "" : "Item.rte/"); })) << source();
    EXPECT_EQ(app->topWindows(true), std::vector<HWND>{main}) << "a window besides the main one";
    if (lock != INVALID_HANDLE_VALUE) CloseHandle(lock);

    ASSERT_TRUE(setFocus(edit));
    if (kind == Bad::Binary) {
        EXPECT_EQ(shown(), "AB\r\nEF\nG\x01\xff\r\n");
        probe.type(ctrlKey('Z'));
        EXPECT_EQ(shown(), "AB\r\nEF\nG\x01\xff\r\n") << "a load cannot be undone";
        return;
    }
    EXPECT_EQ(shown(), "typed\r\n");
    probe.type(keysFor("!"));
    EXPECT_EQ(shown(), "typed!\r\n") << "the caret stays where it was";
    probe.type(ctrlKey('Z'));
    EXPECT_EQ(shown(), "") << "the typing can still be undone";
}

INSTANTIATE_TEST_SUITE_P(Files, EditorLoad, ::testing::ValuesIn(kLoads),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace e2e
