// The bad-input matrix on the real exe: odd, huge, missing, locked and unreadable files loaded through the real
// open dialog, saves that cannot complete, and a clipboard held by another program. Each row runs in a program of
// its own, which must go on answering, hold what it held or what the file gives, keep the old file byte for byte
// after a failed save, name the file and the system's reason in its message, and end with exit code 0.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "driver.h"
#include "driver_dialogs.h"
#include "memo_view.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;
using namespace memo;

constexpr std::size_t kLargest = std::size_t{1} << 30;  // the largest file the editor takes
const std::string kBefore = "Before = Base.rte/x\r\n";  // what the editor holds before each row
const std::string kBeforeTarget = "Base.rte/Devices/Before.rte/";
const std::string kOld = "the old file\r\nthat a failed save must leave as it was\r\n";

// What the system says for an error, as the program words it (its text, without the line break at the end).
std::string reason(DWORD error) {
    char* text = nullptr;
    const DWORD n =
        FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, error, 0, reinterpret_cast<LPSTR>(&text), 0, nullptr);
    std::string s = n && text ? std::string(text, n) : "Error " + std::to_string(error) + ".";
    if (text) LocalFree(text);
    while (!s.empty() && (s.back() == '\r' || s.back() == '\n' || s.back() == ' ')) s.pop_back();
    return s;
}

void writeFile(const fs::path& path, const std::string& bytes) { writeBytes(path.string(), bytes); }

// A file of `size` bytes written in blocks of `block` repeated (the last one cut), or left as a hole (sparse, all
// NUL) when `block` is empty; false when the disk refused.
bool writeLarge(const fs::path& path, std::size_t size, const std::string& block) {
    HANDLE h = CreateFileA(path.string().c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    bool ok = true;
    if (block.empty()) {
        LARGE_INTEGER end;
        end.QuadPart = static_cast<LONGLONG>(size);
        ok = SetFilePointerEx(h, end, nullptr, FILE_BEGIN) && SetEndOfFile(h);
    } else {
        for (std::size_t done = 0; ok && done < size;) {
            const DWORD n = static_cast<DWORD>(std::min(block.size(), size - done));
            DWORD wrote = 0;
            ok = WriteFile(h, block.data(), n, &wrote, nullptr) && wrote == n;
            done += wrote;
        }
    }
    CloseHandle(h);
    return ok;
}

// `count` bytes of definition text: TAB-indented lines of 64 bytes, each ending in CR LF, so that a block of a
// power of two from 64 on ends with a whole line.
std::string definitionBlock(std::size_t count) {
    std::string block;
    block.reserve(count);
    for (int i = 0; block.size() < count; ++i) {
        char line[65];
        std::snprintf(line, sizeof line, "\tFilePath = Base.rte/Devices/Item.rte/Images/Image%08d.png\r\n", i);
        block += line;
    }
    block.resize(count);
    return block;
}

// What a row does, and what it expects of it.
enum class Act { Load, Save, IncludeLine };

struct Stage {
    fs::path work, item;  // the program's folder, and the folder the files of a row lie in
    std::string path;     // the name typed into the dialog
    std::string source;   // the lower box afterwards
    // The editor afterwards: exactly `editor`, or (when `length` is set) a text of that length beginning with it.
    std::string editor = kBefore;
    std::optional<std::size_t> length;
    std::optional<std::string> reason;   // the message's reason; no message when empty
    std::optional<std::string> message;  // the whole message, where it is not the verb, the path and a reason
    HANDLE held = INVALID_HANDLE_VALUE;  // a handle of ours that holds the file, closed after the act
    std::string skip;                    // why the row cannot run here
};

struct Row {
    const char* name;
    Act act;
    void (*prepare)(Stage&);
};

void itemFile(Stage& s, const std::string& bytes) {
    s.path = (s.item / "file.ini").string();
    writeFile(s.path, bytes);
}

void noSuchFile(Stage& s) {
    s.message = "Cannot read \"" + s.path + "\": no such file.";
    s.source = "Before.rte/";
}

// Opened by us for reading and shared with nobody, as an editor or a virus scanner might hold it.
void holdWithoutSharing(Stage& s) {
    s.held = CreateFileA(s.path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (s.held == INVALID_HANDLE_VALUE) s.skip = "cannot hold " + s.path + " open";
}

// The save rows go over an existing file (the save dialog asks for one) that holds kOld.
void oldFile(Stage& s, const fs::path& at) {
    s.path = at.string();
    writeFile(at, kOld);
}

const Row kRows[] = {
    {"binary", Act::Load,
     [](Stage& s) {
         // Control and 8-bit bytes pass, a lone LF stays inside its line, a lone CR breaks, a NUL inside a
         // line ends it, and a NUL at a line start ends the text.
         static const char bytes[] = "\x01\x02\xfe\xff\tMZ\x90\r\nA\nB\rC\0dropped\r\n\x7f\r\n\0after the end";
         itemFile(s, std::string(bytes, sizeof bytes - 1));
         s.editor = std::string("\x01\x02\xfe\xff\tMZ\x90\r\nA\nB\r\nC\r\n\x7f\r\n");
     }},
    {"all_nul", Act::Load,
     [](Stage& s) {
         itemFile(s, std::string(65536, '\0'));
         s.editor = "";
     }},
    {"largest_accepted", Act::Load,
     [](Stage& s) {
         // 1 GB of definition text, the largest file the editor takes; its bytes are already in the text's form.
         s.path = (s.item / "huge.ini").string();
         const std::string block = definitionBlock(std::size_t{1} << 20);
         if (!writeLarge(s.path, kLargest, block)) s.skip = "cannot write 1 GB into " + s.path;
         s.editor = block.substr(0, 4096);
         s.length = kLargest;
     }},
    {"above_largest", Act::Load,
     [](Stage& s) {
         s.path = (s.item / "huger.ini").string();
         if (!writeLarge(s.path, kLargest + 1, "")) s.skip = "cannot make a sparse file of 1 GB and a byte";
         s.reason = "The file holds " + std::to_string(kLargest + 1) + " bytes; the editor loads files of up to " +
                    std::to_string(kLargest) + " bytes.";
     }},
    {"line_of_20_MB", Act::Load,
     [](Stage& s) {
         std::string line = "Key = ";
         while (line.size() < (std::size_t{20} << 20)) line += "Base.rte/Devices/Item.rte/abcdefghijklmnopqrstuvwxyz ";
         line.resize(std::size_t{20} << 20);
         itemFile(s, line);
         s.editor = line + "\r\n";
     }},
    {"cr_only_line_ends", Act::Load,
     [](Stage& s) {
         itemFile(s, "[Device]\r\tMass = 20\rName = x\r");
         s.editor = "[Device]\r\n\tMass = 20\r\nName = x\r\n";
     }},
    {"mixed_line_ends", Act::Load,
     [](Stage& s) {
         itemFile(s, "one\r\ntwo\rthree\nfour\r\n\r\nfive\n\r\r\nsix");
         s.editor = "one\r\ntwo\r\nthree\nfour\r\n\r\nfive\n\r\n\r\nsix\r\n";
     }},
    // A name of no file ends the load: the boxes stay as they were, and the message says why.
    {"folder", Act::Load,
     [](Stage& s) {
         s.path = (s.item / "Sub.ini").string();
         fs::create_directories(s.path);
         noSuchFile(s);
     }},
    {"missing_name", Act::Load,
     [](Stage& s) {
         s.path = (s.item / "missing.ini").string();
         noSuchFile(s);
     }},
    {"locked", Act::Load,
     [](Stage& s) {
         itemFile(s, "locked = 1\r\n");
         holdWithoutSharing(s);
         s.reason = reason(ERROR_SHARING_VIOLATION);
     }},
    {"no_read_rights", Act::Load,
     [](Stage& s) {
         // The tests run as root, and the wineserver opens files for its programs with root's power to read
         // whatever the mode bits say: neither chmod 000 nor a DACL that grants nothing (Wine turns it into the
         // same mode bits) stops it. The kernel's write-only settings refuse reading even to root, so one of
         // them stands in for a file without read rights.
         s.path = "Z:\\proc\\sys\\vm\\drop_caches";
         s.source = "vm/";
         const DWORD attributes = GetFileAttributesA(s.path.c_str());
         HANDLE probe = CreateFileA(s.path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, 0, nullptr);
         if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY))
             s.skip = "no kernel setting " + s.path + " here to stand in for a file without read rights";
         else if (probe != INVALID_HANDLE_VALUE)
             s.skip = s.path + " can be read here, so it stands in for nothing";
         else if (GetLastError() != ERROR_ACCESS_DENIED)
             s.skip = s.path + " fails with error " + std::to_string(GetLastError()) + ", not access denied";
         if (probe != INVALID_HANDLE_VALUE) CloseHandle(probe);
         s.reason = reason(ERROR_ACCESS_DENIED);
     }},
    {"save_over_read_only", Act::Save,
     [](Stage& s) {
         oldFile(s, s.item / "readonly.ini");
         SetFileAttributesA(s.path.c_str(), FILE_ATTRIBUTE_READONLY);
         s.reason = reason(ERROR_ACCESS_DENIED);
     }},
    {"save_over_file_held_open", Act::Save,
     [](Stage& s) {
         oldFile(s, s.item / "held.ini");
         holdWithoutSharing(s);
         s.reason = reason(ERROR_SHARING_VIOLATION);
     }},
    {"save_on_full_volume", Act::Save,
     [](Stage& s) {
         // Drive V: is a tiny volume of its own (scripts/e2e_volumes.sh); filling it up costs nothing.
         ULARGE_INTEGER total{};
         if (GetDriveTypeA("V:\\") == DRIVE_NO_ROOT_DIR || !GetDiskFreeSpaceExA("V:\\", nullptr, &total, nullptr)) {
             s.skip = "no drive V: (scripts/e2e_volumes.sh maps a tiny tmpfs there; mounting needs root)";
             return;
         }
         if (total.QuadPart > (1u << 20)) {
             s.skip = "drive V: is larger than 1 MB, so it is not the test volume; it is left alone";
             return;
         }
         oldFile(s, "V:\\full.ini");
         writeLarge("V:\\filler", static_cast<std::size_t>(total.QuadPart), std::string(4096, 'f'));
         ULARGE_INTEGER free{};
         GetDiskFreeSpaceExA("V:\\", &free, nullptr, nullptr);
         if (free.QuadPart != 0) s.skip = "drive V: still has " + std::to_string(free.QuadPart) + " bytes free";
         s.reason = reason(ERROR_DISK_FULL);
     }},
    {"clipboard_held_elsewhere", Act::IncludeLine, [](Stage&) {}},
};

void PrintTo(const Row& r, std::ostream* os) { *os << r.name; }

class BadInput : public ::testing::TestWithParam<Row> {
protected:
    void SetUp() override {
        stage.work = work.path();
        stage.item = work.path() / "Item.rte";
        fs::create_directories(stage.item);
        fs::create_directories(work.path() / "Before.rte");
        stage.source = "Item.rte/";
        app = std::make_unique<Program>(vantrelExe(), commandLine(vantrelExe(), ""), work.str());
        main = app->waitMainWindow();
    }
    void TearDown() override {
        if (stage.held != INVALID_HANDLE_VALUE) CloseHandle(stage.held);
        if (GetParam().act == Act::Save && !stage.path.empty())
            SetFileAttributesA(stage.path.c_str(), FILE_ATTRIBUTE_NORMAL);
        if (app->running()) {
            PostMessageA(main, WM_CLOSE, 0, 0);
            EXPECT_EQ(app->waitExit(Millis(30000)), std::optional<DWORD>(0))
                << "closing the window must end the process with 0";
        }
        if (std::string(GetParam().name) == "save_on_full_volume") {
            DeleteFileA("V:\\filler");
            DeleteFileA("V:\\full.ini");
        }
    }
    HWND ctl(int id) const { return child(main, id); }
    void pressNow(int id) const {
        DWORD_PTR ignored = 0;
        ASSERT_TRUE(SendMessageTimeoutA(ctl(id), BM_CLICK, 0, 0, SMTO_ABORTIFHUNG, 5000, &ignored));
    }
    std::vector<HWND> otherWindows() const {
        std::vector<HWND> others;
        for (HWND w : app->topWindows(true))
            if (w != main) others.push_back(w);
        return others;
    }
    // The message the row expects, checked word for word and closed; or none at all.
    void expectMessage(const char* verb) {
        if (!stage.reason && !stage.message) return;
        HWND box = app->waitDialog(kMessageTitle);
        ASSERT_NE(box, nullptr) << "no message";
        EXPECT_EQ(messageText(box), stage.message.value_or(std::string(verb) + " \"" + stage.path + "\".\r\n\r\n" +
                                                           stage.reason.value_or("")));
        pressOk(box);
    }

    TempDir work{"bad"};
    Stage stage;
    std::unique_ptr<Program> app;
    HWND main = nullptr;
};

TEST_P(BadInput, LosesNothingAndSaysWhy) {
    const Row& row = GetParam();
    // The state that every row must keep or replace by what the file gives: a loaded definition, both boxes set.
    const fs::path before = work.path() / "Before.rte" / "before.ini";
    writeFile(before, kBefore);
    loadThroughDialog(*app, main, before.string());
    ASSERT_TRUE(waitUntil([&] { return windowText(ctl(vantrel::kIdSourceFolderEdit)) == "Before.rte/"; }));
    pressNow(vantrel::kIdDevicesButton);
    ASSERT_EQ(windowText(ctl(vantrel::kIdTargetFolderEdit)), kBeforeTarget);
    ASSERT_EQ(text(ctl(vantrel::kIdDefinitionMemo)), kBefore);

    row.prepare(stage);
    if (!stage.skip.empty()) GTEST_SKIP() << stage.skip;

    switch (row.act) {
        case Act::Load:
            loadThroughDialog(*app, main, stage.path);
            expectMessage("Cannot read");
            // The lower box is set after the editor's load has run to its end.
            ASSERT_TRUE(waitUntil([&] { return windowText(ctl(vantrel::kIdSourceFolderEdit)) == stage.source; }, Millis(60000)))
                << windowText(ctl(vantrel::kIdSourceFolderEdit));
            break;
        case Act::Save:
            saveThroughDialog(*app, main, stage.path);
            expectMessage("Cannot save");
            if (stage.held != INVALID_HANDLE_VALUE) CloseHandle(stage.held);
            stage.held = INVALID_HANDLE_VALUE;
            EXPECT_EQ(readBytes(stage.path), kOld) << "the old file changed";
            stage.source = "Before.rte/";
            break;
        case Act::IncludeLine: {
            setClipboardText("before");
            // Held through a window of ours: an open without a window would count as nobody's.
            HWND holder = CreateWindowExA(0, "Static", "holder", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
            ASSERT_TRUE(OpenClipboard(holder));
            pressNow(vantrel::kIdIncludeLineButton);
            const bool answered = answers(main);
            CloseClipboard();
            DestroyWindow(holder);
            EXPECT_TRUE(answered) << "the program hung on the held clipboard";
            EXPECT_EQ(clipboardText(), std::optional<std::string>("before"));
            stage.source = "Before.rte/";
            break;
        }
    }

    EXPECT_TRUE(answers(main)) << "the program no longer handles messages";
    EXPECT_TRUE(otherWindows().empty()) << "a window besides the main one is open";
    EXPECT_EQ(windowText(ctl(vantrel::kIdSourceFolderEdit)), stage.source);
    EXPECT_EQ(windowText(ctl(vantrel::kIdTargetFolderEdit)), kBeforeTarget);
    if (stage.length) {
        EXPECT_EQ(textLength(ctl(vantrel::kIdDefinitionMemo)), stage.length);
        EXPECT_EQ(text(ctl(vantrel::kIdDefinitionMemo), stage.editor.size()), stage.editor);
    } else {
        const std::optional<std::string> shown = text(ctl(vantrel::kIdDefinitionMemo), SIZE_MAX, 30000);
        ASSERT_TRUE(shown.has_value()) << "the editor did not answer";
        EXPECT_EQ(shown->size(), stage.editor.size());
        EXPECT_TRUE(*shown == stage.editor) << "the editor holds other text";  // no megabytes in the log
    }
}

INSTANTIATE_TEST_SUITE_P(Matrix, BadInput, ::testing::ValuesIn(kRows),
                         [](const auto& info) { return std::string(info.param.name); });

// The program with its address space limited from outside: prlimit sets RLIMIT_AS and starts Wine with
// vantrel.exe, whose allocations then fail as they would on a machine without the memory. A file of the largest
// size cannot be taken: the program says so, keeps its text, both boxes and the remembered name, and goes on.
TEST(MemoryLimit, ALoadWithoutMemorySaysSoAndTheProgramGoesOn) {
    // Wine itself reserves about 1.8 GB of address space at the start; this leaves well under 1 GB besides.
    constexpr unsigned long long kLimit = 2816ull << 20;
    const char* wine = std::getenv("VANTREL_E2E_WINE");
    const std::string exe = unixPath(vantrelExe().string());
    if (!wine || !*wine || exe.empty() || GetFileAttributesA("Z:\\usr\\bin\\prlimit") == INVALID_FILE_ATTRIBUTES)
        GTEST_SKIP() << "needs prlimit, and VANTREL_E2E_WINE naming the Wine loader (scripts/test.sh sets it)";
    TempDir work("memory");
    const fs::path before = work.path() / "Before.rte" / "before.ini", huge = work.path() / "Item.rte" / "huge.ini";
    fs::create_directories(before.parent_path());
    fs::create_directories(huge.parent_path());
    writeFile(before, kBefore);
    ASSERT_TRUE(writeLarge(huge, kLargest, "")) << "cannot make a sparse file of 1 GB";

    const std::vector<DWORD> known = processesWithWindow("VantrelMainForm", kMessageTitle);
    ASSERT_TRUE(startUnix("/usr/bin/prlimit", "--as=" + std::to_string(kLimit) + " " + wine + " \"" + exe + "\""));
    const DWORD pid = waitNewProcessWindow("VantrelMainForm", kMessageTitle, known);
    ASSERT_NE(pid, 0u) << "no window of a vantrel.exe started under the limit";
    Program app(pid);
    HWND main = app.waitMainWindow();
    auto ctl = [&](int id) { return child(main, id); };

    loadThroughDialog(app, main, before.string());
    ASSERT_TRUE(waitUntil([&] { return windowText(ctl(vantrel::kIdSourceFolderEdit)) == "Before.rte/"; }));
    DWORD_PTR ignored = 0;
    ASSERT_TRUE(SendMessageTimeoutA(ctl(vantrel::kIdDevicesButton), BM_CLICK, 0, 0, SMTO_ABORTIFHUNG, 5000, &ignored));

    loadThroughDialog(app, main, huge.string());
    HWND box = app.waitDialog(kMessageTitle, Millis(30000));
    ASSERT_NE(box, nullptr) << "no message";
    EXPECT_EQ(messageText(box), "Not enough memory to load \"" + huge.string() + "\".");
    pressOk(box);

    EXPECT_TRUE(answers(main)) << "the program no longer handles messages";
    EXPECT_EQ(text(ctl(vantrel::kIdDefinitionMemo)), kBefore);
    EXPECT_EQ(windowText(ctl(vantrel::kIdSourceFolderEdit)), "Before.rte/");
    EXPECT_EQ(windowText(ctl(vantrel::kIdTargetFolderEdit)), kBeforeTarget);
    // With memory for it, the next load goes through.
    const fs::path small = work.path() / "Item.rte" / "small.ini";
    writeFile(small, "Small = Item.rte/a\r\n");
    loadThroughDialog(app, main, small.string());
    ASSERT_TRUE(waitUntil([&] { return windowText(ctl(vantrel::kIdSourceFolderEdit)) == "Item.rte/"; }));
    EXPECT_EQ(text(ctl(vantrel::kIdDefinitionMemo)), "Small = Item.rte/a\r\n");
    PostMessageA(main, WM_CLOSE, 0, 0);
    EXPECT_EQ(app.waitExit(Millis(30000)), std::optional<DWORD>(0)) << "closing the window must end the process with 0";
}

}  // namespace
}  // namespace e2e
