// The sample game folder that scripts/run.sh starts the program in (examples/), used the way a new user does on a
// first run: Load its item's definition, "Devices", "GO!" over the placeholder in the main module, "Device.ini",
// and "*Device*" opening the sample's own index. It works on a copy, as run.sh does, and leaves the sample as it was.
// It also takes the screen shot of the window that the README shows.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>

#include "driver.h"
#include "driver_dialogs.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

// scripts/test.sh names the sample; run by hand from build/windows, it is two folders up.
fs::path sampleFolder() {
    if (const char* named = std::getenv("VANTREL_E2E_SAMPLE")) return named;
    return testExeDir().parent_path().parent_path() / "examples";
}

std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// The pixels of a rectangle of the screen (a window's own DC gives black across processes under Wine), bottom row
// first, 24 bits each, rows padded to 4 bytes: the layout of a BMP file.
struct Shot {
    LONG width = 0, height = 0;
    DWORD stride = 0;
    std::string bits;
};

Shot screenShot(const RECT& r) {
    Shot shot;
    shot.width = r.right - r.left;
    shot.height = r.bottom - r.top;
    shot.stride = (static_cast<DWORD>(shot.width) * 3 + 3) & ~3u;
    HDC screen = GetDC(nullptr);
    HDC mem = CreateCompatibleDC(screen);
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), shot.width, shot.height, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP dib = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(mem, dib);
    BitBlt(mem, 0, 0, shot.width, shot.height, screen, r.left, r.top, SRCCOPY);
    GdiFlush();
    shot.bits.assign(static_cast<const char*>(bits), shot.stride * static_cast<DWORD>(shot.height));
    SelectObject(mem, old);
    DeleteObject(dib);
    DeleteDC(mem);
    ReleaseDC(nullptr, screen);
    return shot;
}

// True when the picture holds a dark pixel, as text in black (the editor's words) or blue (its highlighted ones).
bool showsText(const Shot& shot) {
    for (std::size_t at = 0; at + 2 < shot.bits.size(); at += 3) {
        const auto b = static_cast<unsigned char>(shot.bits[at]), g = static_cast<unsigned char>(shot.bits[at + 1]),
                   r = static_cast<unsigned char>(shot.bits[at + 2]);
        if (g < 60 && r < 60 && (b < 60 || b > 200)) return true;
    }
    return false;
}

void writeBmp(const Shot& shot, const std::string& path) {
    BITMAPINFOHEADER header{sizeof(BITMAPINFOHEADER), shot.width, shot.height, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    const DWORD offset = sizeof(BITMAPFILEHEADER) + sizeof header;
    BITMAPFILEHEADER file{0x4D42, offset + static_cast<DWORD>(shot.bits.size()), 0, 0, offset};
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(&file), sizeof file);
    out.write(reinterpret_cast<const char*>(&header), sizeof header);
    out.write(shot.bits.data(), static_cast<std::streamsize>(shot.bits.size()));
}

class Sample : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(fs::exists(sampleFolder() / "Base.rte" / "Devices.ini")) << "no sample in " << sampleFolder();
        fs::copy(sampleFolder(), game.path(), fs::copy_options::recursive);
    }
    HWND ctl(int id) const { return child(main, id); }
    void pressNow(int id) const {
        DWORD_PTR ignored = 0;
        ASSERT_TRUE(SendMessageTimeoutA(ctl(id), BM_CLICK, 0, 0, SMTO_ABORTIFHUNG, 5000, &ignored));
    }

    TempDir game{"sample"};
    HWND main = nullptr;
};

TEST_F(Sample, FirstRunLoadsRewritesSavesIncludesAndOpensTheIndex) {
    NotepadRecorder notepad;  // before the program, which inherits the record file's name
    Program app(vantrelExe(), commandLine(vantrelExe(), ""), game.str());
    main = app.waitMainWindow();

    const std::string definition = readBytes((game.path() / "Pistol.rte" / "Pistol.ini").string());
    ASSERT_NE(definition.find("\tFilePath = Pistol.rte/"), std::string::npos) << "the sample lost its references";
    ASSERT_EQ(definition.find('\r'), std::string::npos) << "the sample's lines end in a lone LF, as the game's do";

    loadThroughDialog(app, main, (game.path() / "Pistol.rte" / "Pistol.ini").string());
    EXPECT_TRUE(waitUntil([&] { return windowText(ctl(vantrel::kIdSourceFolderEdit)) == "Pistol.rte/"; }));
    pressNow(vantrel::kIdDevicesButton);
    EXPECT_EQ(windowText(ctl(vantrel::kIdTargetFolderEdit)), "Base.rte/Devices/Pistol.rte/");

    // The window as the README shows it, once the editor has painted the text.
    // Inside the editor's sunken edge and clear of its scroll bars, only text is dark.
    RECT page = windowRect(ctl(vantrel::kIdDefinitionMemo));
    page = {page.left + 4, page.top + 4, page.right - 24, page.bottom - 24};
    EXPECT_TRUE(waitUntil([&] { return showsText(screenShot(page)); })) << "the editor shows no text";
    if (const char* path = std::getenv("VANTREL_E2E_SHOT")) writeBmp(screenShot(windowRect(main)), path);

    // "GO!" over the placeholder the sample keeps in the main module, in the copy only.
    const fs::path saved = game.path() / "Base.rte" / "Devices" / "Pistol.rte" / "Pistol.ini";
    const std::string placeholder = readBytes((sampleFolder() / "Base.rte/Devices/Pistol.rte/Pistol.ini").string());
    saveThroughDialog(app, main, saved.string());
    // Lone LFs stay inside what the editor counts as one line; its whole text ends that line with CR LF, and the
    // list puts CR LF after each text.
    const std::string expected =
        replaceAll(definition, "Pistol.rte/", "Base.rte/Devices/Pistol.rte/") + "\r\n" + "\r\n";
    EXPECT_EQ(readBytes(saved.string()), expected);
    EXPECT_NE(expected.find("FilePath = Base.rte/Devices/Pistol.rte/Images/Pistol.png"), std::string::npos);
    EXPECT_EQ(readBytes((sampleFolder() / "Base.rte/Devices/Pistol.rte/Pistol.ini").string()), placeholder)
        << "the save reached the sample itself";

    pressNow(vantrel::kIdIncludeLineButton);
    EXPECT_EQ(clipboardText(), std::optional<std::string>("IncludeFile = Base.rte/Devices/Pistol.rte/Pistol.ini"));

    // The dialogs moved the program's current folder; Notepad still opens the index of the game folder.
    click(ctl(vantrel::kIdOpenIndexButton));
    const auto starts = notepad.waitStarts(1);
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].cmdline, "notepad.exe .\\Base.rte\\Devices.ini");
    const fs::path index = fs::path(starts[0].cwd) / "Base.rte" / "Devices.ini";
    std::error_code missing;
    EXPECT_TRUE(fs::equivalent(index, game.path() / "Base.rte" / "Devices.ini", missing)) << index;
    EXPECT_NE(readBytes(index.string()).find("IncludeFile = Base.rte/Devices/"), std::string::npos);

    PostMessageA(main, WM_CLOSE, 0, 0);
    EXPECT_EQ(app.waitExit(), std::optional<DWORD>(0));
}

}  // namespace
}  // namespace e2e
