// Checks of the test rig itself, so that a broken prefix fails here by name rather than somewhere in the shell.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "driver.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

std::string fileBytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(Rig, SystemNotepadIsTheStandInAndRunsInsteadOfWines) {
    char system[MAX_PATH];
    GetSystemDirectoryA(system, sizeof system);
    const fs::path notepad = fs::path(system) / "notepad.exe";
    ASSERT_EQ(fileBytes(notepad), fileBytes(testExeDir() / "fake_notepad.exe"))
        << notepad.string() << " is not the stand-in; scripts/test.sh puts it there";

    // Wine runs its own Notepad in place of that file unless told to load the file (notepad.exe=n).
    NotepadRecorder record;
    TempDir work("rig");
    Program np(notepad, "notepad.exe probe.ini", work.str());
    const auto starts = record.waitStarts(1);
    ASSERT_EQ(starts.size(), 1u) << "the stand-in did not run; is WINEDLLOVERRIDES notepad.exe=n set?";
    EXPECT_EQ(starts[0].cmdline, "notepad.exe probe.ini");
    EXPECT_EQ(np.waitExit(), std::optional<DWORD>(0));
}

// With the prefix's fonts, "MS Sans Serif" is Wine's bitmap face and "Courier New" a fixed-pitch one.
TEST(Rig, PrefixMapsTheProgramsFontsToRealFaces) {
    HDC dc = GetDC(nullptr);
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSY), 96);
    struct Case {
        const char* face;
        bool fixed;
    } cases[] = {{"MS Sans Serif", false}, {"Courier New", true}};
    for (const Case& c : cases) {
        HFONT font = CreateFontA(-11, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, c.face);
        HGDIOBJ old = SelectObject(dc, font);
        TEXTMETRICA tm{};
        GetTextMetricsA(dc, &tm);
        EXPECT_EQ((tm.tmPitchAndFamily & TMPF_FIXED_PITCH) == 0, c.fixed) << c.face;
        SelectObject(dc, old);
        DeleteObject(font);
    }
    ReleaseDC(nullptr, dc);
}

}  // namespace
}  // namespace e2e
