// vantrel-cli.exe and vantrel.exe agree: for each definition the bytes the command writes are the
// bytes the window saves after Load, "Devices" or "Actors" and "GO!" in a fresh window, and the
// line it adds to an index is the one "Device.ini" puts on the clipboard. A definition with nothing
// to rewrite is written as it is, and one with NUL bytes is none and is left alone. And the command's
// move of a whole module on Windows, where names ignore letter case.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <stdexcept>

#include "driver.h"
#include "driver_dialogs.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

// What the command writes for a definition.
enum class Cli { AsTheWindow, AsItIs, Nothing };

struct Definition {
    const char* name;
    const char* module;  // the folder that holds it
    std::string bytes;
    bool actors = false;
    Cli cli = Cli::AsTheWindow;
};

std::string many() {
    std::string t;
    for (int i = 0; i < 80000; ++i)  // about 6 MB: several windows of the streamed rewrite
        t += "\tFilePath = Pistol.rte/Images/G" + std::to_string(i) + ".png Pistol.rte/Pistol.rte/\r\n";
    return t;
}

// Runs vantrel-cli.exe with `args` in `dir`, its standard output and error in one file, so that a passing test
// prints nothing; gives the exit code (nothing when it still ran after the bound, and was killed) and the output.
std::optional<DWORD> runCli(const std::string& args, const fs::path& dir, std::string& output) {
    const fs::path exe = testExeDir() / "vantrel-cli.exe";
    const fs::path out = dir / "cli-output.txt";
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE file = CreateFileA(out.string().c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot create " + out.string());
    STARTUPINFOA si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = nullptr;
    si.hStdOutput = si.hStdError = file;
    PROCESS_INFORMATION pi{};
    std::string line = commandLine(exe, args);
    const BOOL started = CreateProcessA(exe.string().c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                        dir.string().c_str(), &si, &pi);
    CloseHandle(file);
    if (!started) throw std::runtime_error("cannot start " + exe.string());
    std::optional<DWORD> code;
    if (WaitForSingleObject(pi.hProcess, 30000) == WAIT_OBJECT_0) {
        DWORD c = 0;
        GetExitCodeProcess(pi.hProcess, &c);
        code = c;
    } else {
        TerminateProcess(pi.hProcess, 1);
        WaitForSingleObject(pi.hProcess, 5000);
    }
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    output = readBytes(out.string());
    return code;
}

const Definition kDefinitions[] = {
    {"CrLf", "Pistol.rte", "AddDevice = HDFirearm\r\n\tFilePath = Pistol.rte/Images/Gun.png\r\n"},
    {"LoneLf", "Pistol.rte", "AddDevice = HDFirearm\n\tFilePath = Pistol.rte/Images/Gun.png\n\tX = 1\n"},
    {"Tabs", "Rifle.rte", "\tA\t=\tRifle.rte/\ta\r\n\t\t\tB = Rifle.rte/b\t\r\n\t\r\n", true},
    {"Nuls", "Pistol.rte",
     "A = Pistol.rte/a\r\nB = Pis\0tol.rte/ Pistol.rte/\r\nC = Pistol.rte/c\r\n\0D = Pistol.rte/d\r\n"s, false,
     Cli::Nothing},
    {"EightBit", "Pistol.rte", "N = Caf\xe9 Gr\xfc\xdf \xab\x96\xbb Pistol.rte/\xff\xfe\r\n\x80Pistol.rte/\x81\r\n"},
    {"LoneCrAndNoFinalBreak", "Pistol.rte", "A = Pistol.rte/a\rB = Pistol.rte/b\r\nC = Pistol.rte/c"},
    {"NoOccurrence", "Pistol.rte", "Nothing = Base.rte/Devices/x\r\nPISTOL.RTE/ pistol.rte\\ Pistol.rte\r\n", false,
     Cli::AsItIs},
    {"Empty", "Pistol.rte", "", false, Cli::AsItIs},
    {"Many", "Pistol.rte", many()},
};

class CliAgreement : public ::testing::TestWithParam<Definition> {
protected:
    // What the window saves for the definition at `path`, and what "Device.ini" then copies.
    void throughTheWindow(const std::string& path, bool actors, const std::string& out, std::string& includeLine) {
        Program app(vantrelExe(), commandLine(vantrelExe(), ""), work.str());
        HWND main = app.waitMainWindow();
        ASSERT_NE(main, nullptr);
        loadThroughDialog(app, main, path);
        const std::string source = std::string(GetParam().module) + "/";
        ASSERT_TRUE(waitUntil([&] { return windowText(child(main, vantrel::kIdSourceFolderEdit)) == source; }));
        press(main, actors ? vantrel::kIdActorsButton : vantrel::kIdDevicesButton);
        writeBytes(out, "old");  // the save dialog asks for an existing file
        saveThroughDialog(app, main, out);
        press(main, vantrel::kIdIncludeLineButton);
        includeLine = clipboardText().value_or("<no text>");
        PostMessageA(main, WM_CLOSE, 0, 0);
        EXPECT_EQ(app.waitExit(), std::optional<DWORD>(0));
    }
    static void press(HWND main, int id) {
        DWORD_PTR ignored = 0;
        ASSERT_TRUE(SendMessageTimeoutA(child(main, id), BM_CLICK, 0, 0, SMTO_ABORTIFHUNG, 5000, &ignored));
    }

    TempDir work{"cli-agreement"};
};

TEST_P(CliAgreement, TheCommandWritesWhatTheWindowSaves) {
    const Definition& d = GetParam();
    const fs::path folder = work.path() / "Mods" / d.module;
    fs::create_directories(folder);
    fs::create_directories(work.path() / "window");
    fs::create_directories(work.path() / "cli");
    const std::string path = (folder / "Def.ini").string();
    writeBytes(path, d.bytes);

    const std::string windowOut = (work.path() / "window" / "Def.ini").string();
    std::string includeLine;
    throughTheWindow(path, d.actors, windowOut, includeLine);
    ASSERT_FALSE(HasFatalFailure());

    const std::string index = (work.path() / "Devices.ini").string();
    writeBytes(index, "");
    std::string output;
    const auto code = runCli(std::string("convert ") + (d.actors ? "--actors" : "--devices") + " --out \"" +
                                 (work.path() / "cli").string() + "\" --index \"" + index + "\" \"" + path + "\"",
                             work.path(), output);
    const fs::path written = work.path() / "cli" / "Def.ini";
    if (d.cli == Cli::Nothing) {
        EXPECT_EQ(code, std::optional<DWORD>(1)) << "vantrel-cli said:\n" << output;
        EXPECT_FALSE(fs::exists(written));
        EXPECT_EQ(readBytes(index), "");
    } else {
        ASSERT_EQ(code, std::optional<DWORD>(0)) << "vantrel-cli said:\n" << output;
        EXPECT_NE(output.find(includeLine + " (added)"), std::string::npos) << "vantrel-cli said:\n" << output;
        const std::string saved = d.cli == Cli::AsTheWindow ? readBytes(windowOut) : d.bytes;
        EXPECT_EQ(readBytes(written.string()), saved) << "expected " << saved.size() << " bytes";
        EXPECT_EQ(readBytes(index), includeLine + "\r\n");
    }
    EXPECT_EQ(readBytes(path), d.bytes) << "--out leaves FILE as it was";
}

// A module like the game's: its index, an item in a subfolder with its image and script beside it, a
// reference in other letter case, which the file system here finds as well.
TEST(CliMove, AModuleMovesWithItsFilesAndASecondMoveChangesNothing) {
    TempDir work{"cli-move"};
    const fs::path g = work.path();
    const std::string png("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\xff", 17);
    fs::create_directories(g / "Arms.rte/Gun");
    fs::create_directories(g / "Base.rte");
    writeBytes((g / "Base.rte/Devices.ini").string(), "// Devices\nIncludeFile = Base.rte/Devices/Shells.ini\n");
    writeBytes(
        (g / "Arms.rte/Index.ini").string(),
        "DataModule\n\tModuleName = Arms\n// IncludeFile = Arms.rte/Old.ini\nIncludeFile = arms.rte/Gun/Gun.ini\n");
    writeBytes((g / "Arms.rte/Gun/Gun.ini").string(),
               "AddDevice = HDFirearm\n\tFilePath = Arms.rte/Gun/Gun.png\n\tScriptPath = ARMS.rte/Gun/Gun.lua\n");
    writeBytes((g / "Arms.rte/Gun/Gun.png").string(), png);
    writeBytes((g / "Arms.rte/Gun/Gun.lua").string(), "dofile(\"Arms.rte/Gun/Lib.lua\")\n");
    const auto old = fs::file_time_type::clock::now() - std::chrono::hours(30);
    fs::last_write_time(g / "Arms.rte/Gun/Gun.png", old);

    const std::string line = "move Arms.rte --devices --game \"" + g.string() + "\"";
    std::string output;
    ASSERT_EQ(runCli(line, work.path(), output), std::optional<DWORD>(0)) << "vantrel-cli said:\n" << output;
    const fs::path t = g / "Base.rte/Devices/Arms.rte";
    EXPECT_EQ(readBytes((t / "Gun/Gun.ini").string()),
              "AddDevice = HDFirearm\n\tFilePath = Base.rte/Devices/Arms.rte/Gun/Gun.png\n"
              "\tScriptPath = Base.rte/Devices/Arms.rte/Gun/Gun.lua\n");
    EXPECT_EQ(readBytes((t / "Gun/Gun.lua").string()), "dofile(\"Base.rte/Devices/Arms.rte/Gun/Lib.lua\")\n");
    EXPECT_EQ(readBytes((t / "Gun/Gun.png").string()), png);
    EXPECT_EQ(fs::last_write_time(t / "Gun/Gun.png"), fs::last_write_time(g / "Arms.rte/Gun/Gun.png"));
    const std::string index =
        "// Devices\nIncludeFile = Base.rte/Devices/Shells.ini\n"
        "IncludeFile = Base.rte/Devices/Arms.rte/Gun/Gun.ini\n";
    EXPECT_EQ(readBytes((g / "Base.rte/Devices.ini").string()), index);
    for (const fs::directory_entry& e : fs::directory_iterator(g / "Base.rte/Devices"))
        EXPECT_NE(e.path().filename().string()[0], '.') << "the move left " << e.path().string();
    EXPECT_FALSE(fs::exists(g / "Base.rte/Devices.ini.lock")) << "the index's lock went with the run";
    EXPECT_FALSE(fs::exists(g / ".vantrel-lock")) << "the game folder's lock went with the run";
    ASSERT_EQ(runCli(line, work.path(), output), std::optional<DWORD>(0)) << "vantrel-cli said:\n" << output;
    EXPECT_NE(output.find("already moved"), std::string::npos) << "vantrel-cli said:\n" << output;
    EXPECT_EQ(readBytes((g / "Base.rte/Devices.ini").string()), index);
}

INSTANTIATE_TEST_SUITE_P(Definitions, CliAgreement, ::testing::ValuesIn(kDefinitions),
                         [](const ::testing::TestParamInfo<Definition>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace e2e
