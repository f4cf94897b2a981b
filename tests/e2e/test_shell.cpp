// End-to-end tests of the shell: the main window, its controls, fonts, keyboard navigation, the "/ih" switch,
// closing, and "*Device*" starting Notepad from the system folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "driver.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

// The eleven controls in creation order, which is also their Z order and tab order.
struct ControlCase {
    int id;
    const char* cls;
    const char* text;
    RECT rect;  // in the main window's client area; the editor's is worked out from the client size
    const char* face;
    int weight;
};
const ControlCase kControls[] = {
    {vantrel::kIdDefinitionMemo, "VantrelMemo", "", {}, "Courier New", 400},
    {vantrel::kIdSourceFolderEdit, "Edit", "", {5, 90, 440, 110}, "MS Sans Serif", 400},
    {vantrel::kIdTargetFolderEdit, "Edit", "", {5, 65, 440, 85}, "MS Sans Serif", 400},
    {vantrel::kIdLoadButton, "Button", "Load", {10, 10, 65, 60}, "MS Sans Serif", 400},
    {vantrel::kIdClearButton, "Button", "Cleare", {70, 10, 125, 60}, "MS Sans Serif", 400},
    {vantrel::kIdGoButton, "Button", "GO!", {130, 10, 185, 60}, "MS Sans Serif", 400},
    {vantrel::kIdIncludeLineButton, "Button", "Device.ini", {190, 10, 245, 60}, "MS Sans Serif", 700},
    {vantrel::kIdOpenIndexButton, "Button", "*Device*", {250, 10, 305, 60}, "MS Sans Serif", 400},
    {vantrel::kIdPushButton, "Button", "Push", {440, 90, 485, 110}, "MS Sans Serif", 400},
    {vantrel::kIdDevicesButton, "Button", "Devices", {425, 10, 480, 60}, "MS Sans Serif", 400},
    {vantrel::kIdActorsButton, "Button", "Actors", {365, 10, 420, 60}, "MS Sans Serif", 400},
};

std::string describeRect(const RECT& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + " " + std::to_string(r.right - r.left) + "x" +
           std::to_string(r.bottom - r.top);
}

int focusedId(HWND main) { return GetDlgCtrlID(focus(main)); }

std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(tolower(c)); });
    return s;
}

// GoogleTest names allow letters, digits and underscores only.
std::string testName(std::string s) {
    std::replace_if(s.begin(), s.end(), [](unsigned char c) { return !isalnum(c); }, '_');
    return s;
}

// vantrel.exe started in a folder of its own, with its main window up; at the end it is closed like a user would
// and must end with exit code 0.
class Shell : public ::testing::Test {
protected:
    void SetUp() override {
        app = std::make_unique<Program>(vantrelExe(), commandLine(vantrelExe(), ""), work.str());
        main = app->waitMainWindow();
    }
    void TearDown() override {
        if (!app->running()) return;
        PostMessageA(main, WM_CLOSE, 0, 0);
        EXPECT_EQ(app->waitExit(), std::optional<DWORD>(0)) << "closing the window must end the process with 0";
    }
    HWND ctl(int id) const { return child(main, id); }

    TempDir work{"shell"};
    NotepadRecorder notepad;  // before the program, which inherits the record file's name when it starts
    std::unique_ptr<Program> app;
    HWND main = nullptr;
};

TEST_F(Shell, MainWindowHasItsCaptionFrameAndPlace) {
    EXPECT_EQ(className(main), "VantrelMainForm");
    EXPECT_EQ(windowText(main), "Vantrel 0.2");
    const LONG_PTR st = style(main), ex = exStyle(main);
    EXPECT_EQ(st & (WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX), WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX);
    EXPECT_EQ(st & (WS_THICKFRAME | WS_MAXIMIZEBOX), 0) << "no resizing frame, no maximize button";
    EXPECT_EQ(ex & WS_EX_TOOLWINDOW, 0) << "a tool window would have no taskbar entry";
    EXPECT_EQ(GetWindow(main, GW_OWNER), nullptr);

    const RECT outer = windowRect(main);
    EXPECT_EQ(describeRect(outer), "0,0 496x603");
    // The client area is whatever this system's frame leaves for these styles.
    RECT frame{0, 0, 0, 0};
    ASSERT_TRUE(AdjustWindowRectEx(&frame, static_cast<DWORD>(st), FALSE, static_cast<DWORD>(ex)));
    const SIZE client = clientSize(main);
    EXPECT_EQ(client.cx, 496 - (frame.right - frame.left));
    EXPECT_EQ(client.cy, 603 - (frame.bottom - frame.top));
}

TEST_F(Shell, FrameOffersNoEdgeToResizeBy) {
    const RECT r = windowRect(main);
    const POINT edges[] = {{r.left, (r.top + r.bottom) / 2},  {r.right - 1, (r.top + r.bottom) / 2},
                           {(r.left + r.right) / 2, r.bottom - 1}, {r.right - 1, r.bottom - 1},
                           {r.left, r.top}};
    for (const POINT& p : edges) {
        DWORD_PTR hit = 0;
        ASSERT_TRUE(SendMessageTimeoutA(main, WM_NCHITTEST, 0, MAKELPARAM(p.x, p.y), SMTO_ABORTIFHUNG, 2000, &hit));
        EXPECT_FALSE(hit >= HTLEFT && hit <= HTBOTTOMRIGHT) << "point " << p.x << "," << p.y << " hit " << hit;
    }
}

TEST_F(Shell, WindowShowsTheProgramIcon) {
    Probe probe(main);
    auto facts = probe.describe(main);
    // Either the window's own icons or its class's serve the title bar and the taskbar entry.
    const std::string big = facts["icon.big"] != "none" ? facts["icon.big"] : facts["class.icon"];
    const std::string small = facts["icon.small"] != "none" ? facts["icon.small"] : facts["class.iconsm"];
    EXPECT_EQ(big, "32x32");
    EXPECT_EQ(small, "16x16");
}

TEST_F(Shell, ControlsComeInCreationOrderWithTheirClassTextAndPlace) {
    const std::vector<HWND> kids = children(main);
    ASSERT_EQ(kids.size(), std::size(kControls));
    const SIZE client = clientSize(main);
    for (std::size_t i = 0; i < kids.size(); ++i) {
        const ControlCase& c = kControls[i];
        SCOPED_TRACE("control " + std::to_string(c.id));
        HWND w = kids[i];
        EXPECT_EQ(GetDlgCtrlID(w), c.id) << "Z order (and so tab order) must be the creation order";
        EXPECT_EQ(className(w), c.cls);
        EXPECT_EQ(windowText(w), c.text);
        // The editor lies along the bottom of the real client area, across its full width.
        const RECT want = c.id == vantrel::kIdDefinitionMemo ? RECT{0, client.cy - 455, client.cx, client.cy} : c.rect;
        EXPECT_EQ(describeRect(rectInParent(w)), describeRect(want));
        const LONG_PTR st = style(w), ex = exStyle(w);
        EXPECT_EQ(st & (WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_DISABLED), WS_CHILD | WS_VISIBLE | WS_TABSTOP);
        if (std::string(c.cls) == "Button") {
            EXPECT_EQ(st & BS_TYPEMASK, BS_PUSHBUTTON) << "no button is the default one";
            EXPECT_TRUE(st & BS_MULTILINE);
            EXPECT_TRUE(st & WS_BORDER) << "flat one-pixel frame";
            EXPECT_FALSE(ex & WS_EX_CLIENTEDGE);
        } else {
            EXPECT_TRUE(ex & WS_EX_CLIENTEDGE) << "sunken edge";
            EXPECT_FALSE(st & WS_BORDER);
        }
        if (std::string(c.cls) == "Edit") {
            EXPECT_TRUE(st & ES_AUTOHSCROLL);
            EXPECT_FALSE(st & (ES_MULTILINE | ES_PASSWORD | ES_READONLY | ES_UPPERCASE | ES_LOWERCASE | ES_CENTER |
                               ES_RIGHT));
        }
    }
}

TEST_F(Shell, ControlsUseTheirFonts) {
    Probe probe(main);
    for (const ControlCase& c : kControls) {
        SCOPED_TRACE("control " + std::to_string(c.id));
        auto facts = probe.describe(ctl(c.id));
        EXPECT_EQ(facts["font.face"], c.face);
        EXPECT_EQ(facts["font.height"], "-11") << "8 points at 96 dpi";
        EXPECT_EQ(facts["font.weight"], std::to_string(c.weight));
        EXPECT_EQ(facts["font.italic"], "0");
    }
}

TEST_F(Shell, TabGoesForwardRoundTheControlsAndWraps) {
    Probe probe(main);
    ASSERT_TRUE(setFocus(ctl(vantrel::kIdSourceFolderEdit)));
    const std::vector<int> want = {vantrel::kIdTargetFolderEdit, vantrel::kIdLoadButton, vantrel::kIdClearButton, vantrel::kIdGoButton, vantrel::kIdIncludeLineButton, vantrel::kIdOpenIndexButton, vantrel::kIdPushButton, vantrel::kIdDevicesButton, vantrel::kIdActorsButton, vantrel::kIdDefinitionMemo};
    std::vector<int> got;
    for (std::size_t i = 0; i < want.size(); ++i) {
        probe.type(keyStroke(VK_TAB));
        got.push_back(focusedId(main));
    }
    EXPECT_EQ(got, want);
    probe.type(keyStroke(VK_TAB));
    EXPECT_EQ(focusedId(main), vantrel::kIdDefinitionMemo) << "a Tab typed into the editor stays in the editor";
}

TEST_F(Shell, ShiftTabGoesBackwardRoundTheControls) {
    Probe probe(main);
    ASSERT_TRUE(setFocus(ctl(vantrel::kIdActorsButton)));
    const std::vector<int> want = {vantrel::kIdDevicesButton, vantrel::kIdPushButton, vantrel::kIdOpenIndexButton, vantrel::kIdIncludeLineButton, vantrel::kIdGoButton, vantrel::kIdClearButton, vantrel::kIdLoadButton, vantrel::kIdTargetFolderEdit, vantrel::kIdSourceFolderEdit, vantrel::kIdDefinitionMemo};
    std::vector<int> got;
    for (std::size_t i = 0; i < want.size(); ++i) {
        probe.type(keyStroke(VK_TAB, true));
        got.push_back(focusedId(main));
    }
    EXPECT_EQ(got, want);
}

// Each control is reached as a user reaches it, by Tab (which makes a push button the dialog navigation's
// default one), and Enter goes in as a keyboard sends it.
TEST_F(Shell, EnterPressesNoButtonWhileSpacePressesTheFocusedOne) {
    Probe probe(main);
    ASSERT_TRUE(setFocus(ctl(vantrel::kIdSourceFolderEdit)));
    for (int id = vantrel::kIdSourceFolderEdit; id <= vantrel::kIdActorsButton; ++id) {
        SCOPED_TRACE("Enter on control " + std::to_string(id));
        if (id != vantrel::kIdSourceFolderEdit) probe.type(keyStroke(VK_TAB));
        ASSERT_EQ(focusedId(main), id);
        probe.type(keyStroke(VK_RETURN));
        EXPECT_EQ(focusedId(main), id);
        ASSERT_EQ(app->topWindows(true), std::vector<HWND>{main}) << "no dialog may open";
    }
    EXPECT_EQ(windowText(ctl(vantrel::kIdSourceFolderEdit)), "");
    EXPECT_EQ(windowText(ctl(vantrel::kIdTargetFolderEdit)), "");
    // The press of "*Device*" starts a process synchronously, so by now any press would have left a trace.
    EXPECT_TRUE(notepad.starts().empty() && childProcesses(app->pid()).empty()) << "Enter pressed \"*Device*\"";

    // The same keyboard path does reach the buttons: Space presses the focused one.
    for (int i = 0; i < 3; ++i) probe.type(keyStroke(VK_TAB, true));
    ASSERT_EQ(focusedId(main), vantrel::kIdOpenIndexButton);
    probe.type(keyStroke(VK_SPACE));
    EXPECT_EQ(notepad.waitStarts(1).size(), 1u);
}

// How a user closes the window; each ends the process with exit code 0.
struct CloseCase {
    const char* name;
    void (*close)(HWND main);
};
const CloseCase kCloses[] = {
    {"WM_CLOSE", [](HWND w) { PostMessageA(w, WM_CLOSE, 0, 0); }},
    {"system menu Close", [](HWND w) { PostMessageA(w, WM_SYSCOMMAND, SC_CLOSE, 0); }},
    {"Alt+F4",
     [](HWND w) {
         ASSERT_TRUE(setFocus(child(w, vantrel::kIdSourceFolderEdit)));
         sendKeys({keyInput(VK_MENU, false), keyInput(VK_F4, false), keyInput(VK_F4, true), keyInput(VK_MENU, true)});
     }},
};

void PrintTo(const CloseCase& c, std::ostream* os) { *os << c.name; }

class Closing : public ::testing::TestWithParam<CloseCase> {};

TEST_P(Closing, EndsTheProcessWithCodeZero) {
    TempDir work("close");
    Program app(vantrelExe(), commandLine(vantrelExe(), ""), work.str());
    HWND main = app.waitMainWindow();
    GetParam().close(main);
    EXPECT_EQ(app.waitExit(), std::optional<DWORD>(0));
}

INSTANTIATE_TEST_SUITE_P(Ways, Closing, ::testing::ValuesIn(kCloses),
                         [](const auto& info) { return testName(info.param.name); });

// The first argument decides between the information box and the window.
struct SwitchCase {
    const char* args;
    bool spacedPath;  // start a copy of the program from a folder whose name has blanks, quoted
    bool box;
};
const SwitchCase kSwitches[] = {
    {"/ih", false, true},
    {"\"/ih\"", false, true},
    {"/ih further args", false, true},
    {"  /ih", false, true},
    {"/ih", true, true},
    {"\"\" /ih", false, true},
    {"", false, false},
    {"/IH", false, false},
    {"-ih", false, false},
    {"/ih2", false, false},
    {"ih", false, false},
    {"\"/ih", false, false},
    {"x /ih", false, false},
};

void PrintTo(const SwitchCase& c, std::ostream* os) {
    *os << "args [" << c.args << "]" << (c.spacedPath ? " from a path with blanks" : "");
}

class InfoSwitch : public ::testing::TestWithParam<SwitchCase> {};

TEST_P(InfoSwitch, ShowsTheBoxOrTheWindow) {
    const SwitchCase& c = GetParam();
    TempDir work("switch");
    fs::path exe = vantrelExe();
    if (c.spacedPath) {
        fs::create_directories(work.path() / "a folder with blanks");
        exe = work.path() / "a folder with blanks" / "vantrel.exe";
        fs::copy_file(vantrelExe(), exe);
    }
    Program app(exe, commandLine(exe, c.args), work.str());
    // Whichever comes first decides; a wrong one fails at once instead of waiting out the bound for the other.
    HWND main = nullptr, box = nullptr;
    waitUntil(
        [&] {
            main = app.waitWindow("VantrelMainForm", "Vantrel 0.2", Millis(0));
            box = app.waitDialog("HiAsm Info", Millis(0));
            return main || box || !app.running();
        },
        kStartBound);
    if (!c.box) {
        ASSERT_NE(main, nullptr) << (box ? "the information box came instead of the window" : "no window came");
        PostMessageA(main, WM_CLOSE, 0, 0);
        EXPECT_EQ(app.waitExit(), std::optional<DWORD>(0));
        return;
    }
    ASSERT_NE(box, nullptr) << (main ? "the window came instead of the \"HiAsm Info\" box" : "no \"HiAsm Info\" box");
    EXPECT_EQ(GetWindow(box, GW_OWNER), nullptr) << "the box has no owner";
    EXPECT_EQ(windowText(GetDlgItem(box, 0xFFFF)),
              "\xD1\xE4\xE5\xEB\xE0\xED\xEE \xE2 HiAsm.");  // the Windows-1251 bytes, passed on unconverted
    std::vector<int> buttons;
    bool icon = false;
    for (HWND w : children(box)) {
        if (!IsWindowVisible(w)) continue;
        if (className(w) == "Button") buttons.push_back(GetDlgCtrlID(w));
        // Wine keeps its icon control visible and empty when there is no icon.
        if (className(w) == "Static" && (style(w) & SS_TYPEMASK) == SS_ICON && SendMessageA(w, STM_GETICON, 0, 0))
            icon = true;
    }
    EXPECT_EQ(buttons, std::vector<int>{IDOK});
    EXPECT_FALSE(icon) << "the box shows no icon";
    for (HWND w : app.topWindows(false)) EXPECT_NE(className(w), "VantrelMainForm") << "no window on this path";
    EXPECT_EQ(app.topWindows(true), std::vector<HWND>{box});

    click(GetDlgItem(box, IDOK));
    EXPECT_EQ(app.waitExit(), std::optional<DWORD>(0));
}

INSTANTIATE_TEST_SUITE_P(Args, InfoSwitch, ::testing::ValuesIn(kSwitches), [](const auto& info) {
    return testName(std::to_string(info.index) + "_" + info.param.args + (info.param.spacedPath ? "_spaced" : ""));
});

// The icon group "ASMA" (16x16 and 32x32) and the version information live in the exe's resources.
TEST(Resources, ExeHoldsTheIconGroupAndVersionInformation) {
    HMODULE exe = LoadLibraryExA(vantrelExe().string().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(exe, nullptr);
    HRSRC group = FindResourceA(exe, "ASMA", MAKEINTRESOURCEA(14));  // RT_GROUP_ICON
    ASSERT_NE(group, nullptr) << "no icon group named ASMA";
    // A group is a header of three 16-bit words, then one 14-byte entry per image: width, height (0 means 256)...
    const auto* bytes = static_cast<const unsigned char*>(LockResource(LoadResource(exe, group)));
    const int count = bytes[4] | bytes[5] << 8;
    std::vector<std::string> sizes;
    for (int i = 0; i < count; ++i)
        sizes.push_back(std::to_string(bytes[6 + 14 * i]) + "x" + std::to_string(bytes[7 + 14 * i]));
    std::sort(sizes.begin(), sizes.end());
    EXPECT_EQ(sizes, (std::vector<std::string>{"16x16", "32x32"}));
    FreeLibrary(exe);

    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeA(vantrelExe().string().c_str(), &ignored);
    ASSERT_GT(size, 0u) << "no version information";
    std::vector<char> info(size);
    ASSERT_TRUE(GetFileVersionInfoA(vantrelExe().string().c_str(), 0, size, info.data()));
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT len = 0;
    ASSERT_TRUE(VerQueryValueA(info.data(), "\\", reinterpret_cast<void**>(&fixed), &len));
    EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
    EXPECT_EQ(fixed->dwProductVersionMS, 2u) << "0.2";
}

// "*Device*" starts the system's Notepad on the module index, from the folder the program was started in.
class OpenIndex : public ::testing::Test {
protected:
    void SetUp() override {
        char system[MAX_PATH];
        GetSystemDirectoryA(system, sizeof system);
        systemNotepad = fs::path(system) / "notepad.exe";
        // A decoy where a careless lookup would find it first: beside the program and in the current folder.
        fs::copy_file(vantrelExe(), programDir.path() / "vantrel.exe");
        fs::copy_file(testExeDir() / "fake_notepad.exe", programDir.path() / "notepad.exe");
        fs::copy_file(testExeDir() / "fake_notepad.exe", work.path() / "notepad.exe");
    }

    void expectIndexStart(const NotepadStart& s) {
        EXPECT_EQ(lower(s.module), lower(systemNotepad.string())) << "started a notepad.exe outside the system folder";
        EXPECT_EQ(s.cmdline, "notepad.exe .\\Base.rte\\Devices.ini");
        EXPECT_EQ(lower(s.cwd), lower(work.str())) << "Notepad works in the folder the program was started in";
        EXPECT_EQ(s.show, std::to_string(SW_SHOWNORMAL));
    }

    fs::path systemNotepad;
    TempDir programDir{"program"}, work{"work"};
};

TEST_F(OpenIndex, StartsSystemNotepadOnTheIndexOncePerPress) {
    NotepadRecorder notepad;
    const fs::path exe = programDir.path() / "vantrel.exe";
    Program app(exe, commandLine(exe, ""), work.str());
    HWND main = app.waitMainWindow();

    click(child(main, vantrel::kIdOpenIndexButton));
    auto starts = notepad.waitStarts(1);
    ASSERT_EQ(starts.size(), 1u);
    expectIndexStart(starts[0]);

    click(child(main, vantrel::kIdOpenIndexButton));
    starts = notepad.waitStarts(2);
    ASSERT_EQ(starts.size(), 2u) << "each press starts another Notepad";
    expectIndexStart(starts[1]);
    EXPECT_NE(starts[0].pid, starts[1].pid);

    PostMessageA(main, WM_CLOSE, 0, 0);
    EXPECT_EQ(app.waitExit(), std::optional<DWORD>(0));
}

// The open dialog leaves the program's current folder where the user browsed, even when cancelled; Notepad still
// works in the start folder, where the relative path of the index means what the user expects.
TEST_F(OpenIndex, NotepadKeepsTheStartFolderAfterADialogMovedTheCurrentOne) {
    NotepadRecorder notepad;
    const fs::path exe = programDir.path() / "vantrel.exe";
    Program app(exe, commandLine(exe, ""), work.str());
    HWND main = app.waitMainWindow();
    Probe probe(main);
    auto currentFolder = [&] { return lower(probe.describe(main)["process.cwd"]); };
    const std::string browsed = lower(work.path().parent_path().string());

    click(child(main, vantrel::kIdLoadButton));
    HWND dialog = app.waitDialog("Open Dialog");
    ASSERT_NE(dialog, nullptr);
    PostMessageA(dialog, WM_COMMAND, 0xA001, 0);  // the dialog's "Up One Level" command
    ASSERT_TRUE(waitUntil([&] { return currentFolder() == browsed; }))
        << "browsing did not move the current folder, so this test would show nothing";
    click(GetDlgItem(dialog, IDCANCEL));
    ASSERT_TRUE(waitUntil([&] { return !IsWindow(dialog); }));
    EXPECT_EQ(currentFolder(), browsed) << "the program's current folder follows the dialog, also after Cancel";

    click(child(main, vantrel::kIdOpenIndexButton));
    const auto starts = notepad.waitStarts(1);
    ASSERT_EQ(starts.size(), 1u);
    expectIndexStart(starts[0]);

    PostMessageA(main, WM_CLOSE, 0, 0);
    EXPECT_EQ(app.waitExit(), std::optional<DWORD>(0));
}

TEST_F(OpenIndex, DoesNotWaitForNotepad) {
    NotepadRecorder notepad;
    HANDLE hold = CreateEventA(nullptr, TRUE, FALSE, "VantrelE2EHoldNotepad");
    SetEnvironmentVariableA("VANTREL_E2E_HOLD", "VantrelE2EHoldNotepad");
    const fs::path exe = programDir.path() / "vantrel.exe";
    Program app(exe, commandLine(exe, ""), work.str());
    SetEnvironmentVariableA("VANTREL_E2E_HOLD", nullptr);
    HWND main = app.waitMainWindow();

    click(child(main, vantrel::kIdOpenIndexButton));
    ASSERT_EQ(notepad.waitStarts(1).size(), 1u);
    // Notepad is still running; the program answers all the same.
    DWORD_PTR ignored = 0;
    EXPECT_TRUE(SendMessageTimeoutA(main, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 2000, &ignored));
    EXPECT_EQ(childProcesses(app.pid()).size(), 1u);
    SetEvent(hold);
    CloseHandle(hold);

    PostMessageA(main, WM_CLOSE, 0, 0);
    EXPECT_EQ(app.waitExit(), std::optional<DWORD>(0));
}

}  // namespace
}  // namespace e2e
