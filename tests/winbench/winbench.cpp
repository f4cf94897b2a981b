// The real vantrel.exe under Wine, timed and weighed from outside, beside its floors: the open from OK in the
// dialog until the text is painted, "GO!" from the press until the saved file is complete on disk, the working
// set of the process, keystrokes until painted (on long lines: until the character is on the screen), and the
// editor's big operations; beside them the floor program (vantrel_floor.exe) on the same files and Wine's own Notepad
// opening the same files.
//
// Usage: vantrel_winbench.exe [--smoke | --large] [--keys] --files DIR
//   DIR receives the definition files; the largest ones stay there for the native yardsticks (GNU sed, the CLI).
//   --smoke: small sizes, one run each, a check that all of it runs. --large: the 1 GiB rows as well.
//   --keys: only the keystroke rows (the 1 KB text, the first keys after a load of a million lines, the long lines).
// Prints a line per figure and "RESULT <key> <value>" lines for the table.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "definition_text.h"
#include "driver.h"
#include "process_memory.h"
#include "screen.h"

namespace {

using namespace winbench;
namespace fs = std::filesystem;
namespace vb = vantrel::bench;

constexpr char kSource[] = "Pistol.rte/";
constexpr char kTarget[] = "Base.rte/Devices/Pistol.rte/";
constexpr Millis kStartBound{30000};
constexpr Millis kNotepadBound{300000};  // Wine's Notepad may need minutes for 10 MB on a slow machine
constexpr Millis kPaintBound{30000};     // from a finished load to the text on the screen

struct Options {
    bool smoke = false, large = false;
    bool keysOnly = false;  // only the keystroke rows on long lines, beside the 1 KB one: a quick measurement
    fs::path files;
    Millis opBound{120000};  // one open, "GO!" or editing operation; past it, the row is "not within the bound"
};

void result(const std::string& key, const std::string& value) { std::printf("RESULT %s %s\n", key.c_str(), value.c_str()); }

std::string msText(const std::optional<double>& ms) {
    if (!ms) return "timeout";
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f", *ms);
    return buf;
}

// A time, or why there is none: "timeout", "cap" (ended at the memory cap), "message" (a message box came),
// "ended" (the process ended by itself).
void resultMs(const std::string& key, const std::optional<double>& ms, const std::string& why = "timeout") {
    result(key, ms ? msText(ms) : why);
}

std::optional<double> best(const std::vector<std::optional<double>>& runs) {
    std::optional<double> b;
    for (const auto& r : runs)
        if (r && (!b || *r < *b)) b = r;
    return b;
}

// ---- the definition files

std::size_t occurrences(std::string_view text) {
    std::size_t n = 0;
    for (std::size_t at = text.find(kSource); at != std::string_view::npos; at = text.find(kSource, at + sizeof kSource - 1))
        ++n;
    return n;
}

std::string replaced(std::string_view text) {
    std::string out;
    out.reserve(text.size() + occurrences(text) * (sizeof kTarget - sizeof kSource));
    std::size_t from = 0;
    for (std::size_t at = text.find(kSource); at != std::string_view::npos; at = text.find(kSource, from)) {
        out.append(text, from, at - from);
        out += kTarget;
        from = at + sizeof kSource - 1;
    }
    out.append(text, from);
    return out;
}

struct Definition {
    std::string tag;  // "100MB"
    std::size_t size = 0;
    vb::LineEnds ends = vb::LineEnds::mostlyLf;
    fs::path path;
    std::uint64_t bytes = 0, lines = 0, crLfLines = 0;  // lines: LF or CR LF at their end
    std::uint64_t savedBytes = 2;  // what "GO!" in a fresh window saves: the rewritten text and CR LF
};

Definition writeDefinition(const fs::path& folder, const std::string& tag, std::size_t size,
                           vb::LineEnds ends = vb::LineEnds::mostlyLf) {
    Definition d{tag, size, ends, folder / ("Pistol" + tag + ".ini")};
    std::ofstream out(d.path, std::ios::binary | std::ios::trunc);
    vb::forEachPiece(size, ends, [&](std::string_view piece) {
        out.write(piece.data(), static_cast<std::streamsize>(piece.size()));
        d.bytes += piece.size();
        d.lines += vb::definitionLfLines(piece);
        d.crLfLines += vb::definitionLines(piece);
        d.savedBytes += piece.size() + occurrences(piece) * (sizeof kTarget - sizeof kSource);
    });
    if (!out.flush()) throw std::runtime_error("cannot write " + d.path.string());
    std::printf("%s: %llu bytes, %llu lines (%llu of them end with CR LF), %s\n", tag.c_str(),
                static_cast<unsigned long long>(d.bytes), static_cast<unsigned long long>(d.lines),
                static_cast<unsigned long long>(d.crLfLines), d.path.string().c_str());
    return d;
}

void removeFile(const fs::path& p) {
    std::error_code ignored;
    fs::remove(p, ignored);
}

// The saved file holds exactly the rewritten definition and CR LF.
bool savedMatches(const fs::path& saved, const Definition& d) {
    std::ifstream in(saved, std::ios::binary);
    std::string got;
    bool same = true;
    vb::forEachPiece(d.size, d.ends, [&](std::string_view piece) {
        if (!same) return;
        const std::string want = replaced(piece);
        got.resize(want.size());
        same = in.read(got.data(), static_cast<std::streamsize>(got.size())) && got == want;
    });
    char tail[3] = {};
    return same && in.read(tail, 2) && std::string_view(tail, 2) == "\r\n" && !in.read(tail, 1);
}

std::uint64_t fileSize(const fs::path& p) {
    WIN32_FILE_ATTRIBUTE_DATA a{};
    if (!GetFileAttributesExA(p.string().c_str(), GetFileExInfoStandard, &a)) return UINT64_MAX;
    return (static_cast<std::uint64_t>(a.nFileSizeHigh) << 32) | a.nFileSizeLow;
}

// ---- the floor program

// Runs vantrel_floor.exe with these arguments and returns the time it measured, in ms (*count: the number after it).
std::optional<double> runFloor(const std::string& args, unsigned long long* countOut = nullptr) {
    const fs::path exe = e2e::testExeDir() / "vantrel_floor.exe";
    SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    if (!CreatePipe(&readEnd, &writeEnd, &sa, 1 << 16)) return std::nullopt;
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOA si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdOutput = writeEnd;
    si.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    PROCESS_INFORMATION pi{};
    std::string line = e2e::commandLine(exe, args);
    const bool started =
        CreateProcessA(exe.string().c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi);
    CloseHandle(writeEnd);
    std::string out;
    if (started) {
        char buf[512];
        DWORD n = 0;
        while (ReadFile(readEnd, buf, sizeof buf, &n, nullptr) && n > 0) out.append(buf, n);
        WaitForSingleObject(pi.hProcess, INFINITE);
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
    }
    CloseHandle(readEnd);
    char mode[16] = {};
    double ms = 0;
    unsigned long long count = 0;
    if (std::sscanf(out.c_str(), "%15s %lf %llu", mode, &ms, &count) != 3) {
        std::printf("  the floor program gave no figure: %s\n", out.c_str());
        return std::nullopt;
    }
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    std::printf("  floor: %s\n", out.c_str());
    if (countOut) *countOut = count;
    return ms;
}

std::string quoted(const fs::path& p) {
    std::string s = "\"";  // piece by piece: GCC 12 misreads "\"" + s as an overlapping copy
    s += p.string();
    s += '"';
    return s;
}

// ---- one vantrel.exe, started for a measurement

class Session {
public:
    explicit Session(const fs::path& workDir)
        : tag_("bench-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++serial_)),
          app_(exe_, e2e::commandLine(exe_, tag_), workDir.string()), main(app_.waitMainWindow(kStartBound)),
          editor(e2e::child(main, vantrel::kIdDefinitionMemo)), source(e2e::child(main, vantrel::kIdSourceFolderEdit)),
          memory(app_.pid(), tag_, memoryCap()) {
        if (!pollUntil([&] { return settled(main) && settled(editor); }, kStartBound))
            throw std::runtime_error("vantrel.exe does not settle after its start");
        const std::optional<Memory> m = memory.now();
        if (!m) throw std::runtime_error("GetProcessMemoryInfo gives nothing for vantrel.exe");
        emptyWorkingSet = m->workingSet;
        emptyDark = darkPixels(editor);
    }

    bool alive() const { return app_.running() && !memory.stoppedAtCap(); }
    std::string why() const {
        return memory.stoppedAtCap() ? "cap" : message_ ? "message" : !app_.running() ? "ended" : "timeout";
    }

    // The process has ended, or shows a message box ("Not enough memory to ..."): no step of it will finish.
    bool stopped() {
        if (!alive() || message_) return true;
        if (Clock::now() - lastMessageCheck_ < Millis(20)) return false;
        lastMessageCheck_ = Clock::now();
        if (HWND box = findTopWindow(app_.pid(), "#32770", "Vantrel 0.2")) {
            message_ = boxText(GetDlgItem(box, 0xFFFF), Millis(1000)).value_or("?");
            std::printf("  vantrel.exe shows a message: %s\n", message_->c_str());
        }
        return message_.has_value();
    }

    // From pressing Open in the dialog, with the path typed in, until the text is painted. The probe is cheap:
    // the lower box's text (set by the load's chain right after the editor has the text), then the screen.
    std::optional<double> open(const Definition& d, Millis bound) {
        e2e::click(e2e::child(main, vantrel::kIdLoadButton));
        HWND dialog = nullptr;
        if (!pollUntil([&] { return (dialog = findTopWindow(app_.pid(), "#32770", "Open Dialog")) != nullptr; }, kStartBound))
            throw std::runtime_error("no \"Open Dialog\" after \"Load\"");
        type(dialog, d.path);
        const auto t0 = Clock::now();
        PostMessageA(GetDlgItem(dialog, IDOK), BM_CLICK, 0, 0);
        std::optional<double> gone, loaded;
        const bool ok = pollUntil(
            [&] {
                if (stopped()) return true;
                if (!gone && (!IsWindow(dialog) || !IsWindowVisible(dialog))) gone = msSince(t0);
                if (!loaded && boxText(source, Millis(1000)) == std::optional<std::string>(kSource)) loaded = msSince(t0);
                return loaded && darkPixels(editor) > emptyDark + 50 && settled(editor);
            },
            bound);
        std::printf("  (dialog gone after %s ms, lower box filled after %s ms)\n", msText(gone).c_str(),
                    msText(loaded).c_str());
        if (!ok || stopped()) return std::nullopt;
        return msSince(t0);
    }

    // The editor's line count (EM_GETLINECOUNT), or nothing when it does not tell.
    std::optional<std::size_t> lineCount() {
        DWORD_PTR n = 0;
        if (!SendMessageTimeoutA(editor, EM_GETLINECOUNT, 0, 0, SMTO_NORMAL, 10000, &n) || n == 0) return std::nullopt;
        return static_cast<std::size_t>(n);
    }

    bool pressDevices() {
        DWORD_PTR ignored = 0;
        SendMessageTimeoutA(e2e::child(main, vantrel::kIdDevicesButton), BM_CLICK, 0, 0, SMTO_NORMAL, 10000, &ignored);
        return boxText(e2e::child(main, vantrel::kIdTargetFolderEdit), Millis(10000)) ==
               std::optional<std::string>(kTarget);
    }

    // From the press of "GO!" until the file chosen in the save dialog holds all its bytes and the press is over
    // (the window answers again). The file exists beforehand (the dialog wants an existing one), so the
    // overwrite prompt is answered too; that is part of the dialogs' fixed cost.
    std::optional<double> go(const fs::path& out, std::uint64_t expectedBytes, Millis bound) {
        std::ofstream(out, std::ios::binary | std::ios::trunc) << "old";
        const auto t0 = Clock::now();
        e2e::click(e2e::child(main, vantrel::kIdGoButton));
        HWND dialog = nullptr;
        if (!pollUntil([&] { return stopped() || (dialog = findTopWindow(app_.pid(), "#32770", "Save Dialog")); }, bound) ||
            !dialog)
            return std::nullopt;
        const double dialogMs = msSince(t0);
        type(dialog, out);
        PostMessageA(GetDlgItem(dialog, IDOK), BM_CLICK, 0, 0);
        bool prompted = false;
        const bool ok = pollUntil(
            [&] {
                if (stopped()) return true;
                if (!prompted)
                    if (HWND prompt = findTopWindow(app_.pid(), "#32770", "", dialog)) {
                        PostMessageA(GetDlgItem(prompt, IDYES), BM_CLICK, 0, 0);
                        prompted = true;
                    }
                return fileSize(out) == expectedBytes && answers(main, Millis(1000));
            },
            bound);
        std::printf("  (save dialog after %.1f ms)\n", dialogMs);
        if (!ok || stopped()) return std::nullopt;
        return msSince(t0);
    }

    // One key typed from outside, until the caret has moved (the key handled; *movedMs) and the editor is painted.
    std::optional<double> typeKey(HWND into, char c, Millis bound, double* movedMs = nullptr) {
        const std::optional<RECT> before = caretRect(into);
        const std::vector<INPUT> keys = keysFor(std::string(1, c));
        if (!before) return std::nullopt;
        const auto t0 = Clock::now();
        e2e::sendKeys(keys);
        std::optional<double> moved;
        const bool ok = pollUntil(
            [&] {
                if (stopped()) return true;
                const std::optional<RECT> now = caretRect(into);
                if (!now || now->left == before->left) return false;
                if (!moved) moved = msSince(t0);
                return settled(into);
            },
            bound);
        if (!ok || stopped()) return std::nullopt;
        if (movedMs) *movedMs = moved.value_or(0);
        return msSince(t0);
    }

    // One key typed from outside, until the character it types is on the screen: the pixels of the cell at the caret
    // (read from the screen, the caret's rows) differ from what they showed before the key. The caret's own columns
    // are left out: it blinks. *movedMs: until the caret had moved (the key handled).
    std::optional<double> typeKeyToScreen(HWND into, char c, Millis bound, double* movedMs = nullptr) {
        const std::optional<RECT> caret = caretRect(into);
        if (!caret) return std::nullopt;
        const LONG cell = e2e::memo::editorCell().cx;
        const RECT strip{caret->left + 2, caret->top, caret->left + std::max<LONG>(3, cell - 1), caret->bottom};
        const Picture before = captureRect(into, strip);
        const std::vector<INPUT> keys = keysFor(std::string(1, c));
        const auto t0 = Clock::now();
        e2e::sendKeys(keys);
        std::optional<double> moved;
        const bool ok = pollUntil(
            [&] {
                if (stopped()) return true;
                if (!moved)
                    if (const std::optional<RECT> now = caretRect(into); now && now->left != caret->left) moved = msSince(t0);
                return differingPixels(captureRect(into, strip), before) > 0;
            },
            bound);
        if (!ok || stopped()) return std::nullopt;
        const double shown = msSince(t0);
        pollUntil([&] { return stopped() || (caretRect(into) && caretRect(into)->left != caret->left && settled(into)); },
                  bound);  // the next key starts from a settled editor
        if (movedMs) *movedMs = moved.value_or(shown);
        return shown;
    }

    // The waits of `typed`, typed key by key at the caret, each until its character is on the screen; the list ends
    // at the first key not answered.
    std::vector<double> keyWaitsToScreen(const std::string& typed, Millis bound) {
        if (!e2e::setFocus(editor)) throw std::runtime_error("cannot put the focus on the editor");
        std::vector<double> waits;
        std::string shown;
        for (char c : typed) {
            double moved = 0;
            const std::optional<double> ms = typeKeyToScreen(editor, c, bound, &moved);
            shown += ' ';
            shown += msText(ms);
            if (!ms) break;
            shown += '/';
            shown += msText(moved);
            waits.push_back(*ms);
        }
        std::printf("  key waits until on the screen/until the caret moved (ms):%s\n", shown.c_str());
        return waits;
    }

    // The longest of the waits for `typed`, typed key by key at the caret; nothing when one was not answered.
    std::optional<double> longestKeyWait(const std::string& typed, Millis bound, HWND into = nullptr) {
        if (!into) into = editor;
        if (!e2e::setFocus(into)) throw std::runtime_error("cannot put the focus on the control typed into");
        double longest = 0;
        std::string waits;
        for (char c : typed) {
            double moved = 0;
            const std::optional<double> ms = typeKey(into, c, bound, &moved);
            waits += ' ';
            waits += msText(ms);
            if (ms) {
                waits += '/';
                waits += msText(moved);
            }
            if (!ms) {
                std::printf("  key waits until painted/until the caret moved (ms):%s\n", waits.c_str());
                return std::nullopt;
            }
            longest = std::max(longest, *ms);
        }
        std::printf("  key waits until painted/until the caret moved (ms):%s\n", waits.c_str());
        return longest;
    }

    struct Edit {
        std::optional<double> ms;
        std::uint64_t peak = 0;
    };
    // Keys that start an editing operation, timed until `painted` holds and the editor is settled; the peak
    // working set is the one since just before the keys.
    Edit edit(const std::vector<INPUT>& keys, const std::function<bool()>& painted, Millis bound) {
        memory.resetPeak();
        const auto t0 = Clock::now();
        e2e::sendKeys(keys);
        const bool ok = pollUntil([&] { return stopped() || (painted() && settled(editor)); }, bound);
        Edit e;
        if (ok && !stopped()) e.ms = msSince(t0);
        if (const std::optional<Memory> m = memory.now())
            e.peak = memory.canResetPeak() ? m->peakWorkingSet : std::max(memory.sampledPeak(), m->workingSet);
        else
            e.peak = memory.sampledPeak();
        return e;
    }

private:
    // Types a path into the dialog's file-name box.
    static void type(HWND dialog, const fs::path& path) {
        HWND name = nullptr;
        if (!pollUntil([&] { return (name = fileNameEdit(dialog)) != nullptr; }, Millis(10000)))
            throw std::runtime_error("no file-name box in the dialog");
        const std::string text = path.string();
        DWORD_PTR ignored = 0;
        SendMessageTimeoutA(name, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()), SMTO_NORMAL, 10000, &ignored);
        if (boxText(name, Millis(10000)) != std::optional<std::string>(text))
            throw std::runtime_error("the file-name box did not take the path");
    }

    std::optional<std::string> message_;
    Clock::time_point lastMessageCheck_{};
    static inline int serial_ = 0;
    fs::path exe_ = e2e::vantrelExe();
    std::string tag_;
    e2e::Program app_;

public:
    HWND main, editor, source;
    ProcessMemory memory;
    std::uint64_t emptyWorkingSet = 0;
    std::size_t emptyDark = 0;
};

// ---- the measurements

struct Context {
    Options opt;
    fs::path work, items, outputs;
};

// Wine's Notepad from its start on the file until its EDIT control holds the text, shows it and answers. Its
// length is asked in the Unicode form, which Notepad's own window answers without a conversion.
std::optional<double> openInNotepad(const Definition& d, const fs::path& workDir) {
    char system[MAX_PATH] = {};
    GetSystemDirectoryA(system, sizeof system);
    const fs::path exe = fs::path(system) / "notepad.exe";
    const auto t0 = Clock::now();
    e2e::Program notepad(exe, e2e::commandLine(exe, quoted(d.path)), workDir.string());
    HWND edit = nullptr;
    const bool shown = pollUntil(
        [&] {
            if (!edit) {
                for (HWND w : notepad.topWindows(true))
                    if (e2e::className(w) == "Notepad") edit = FindWindowExA(w, nullptr, "Edit", nullptr);
                if (!edit) return false;
            }
            DWORD_PTR length = 0;
            if (!SendMessageTimeoutW(edit, WM_GETTEXTLENGTH, 0, 0, SMTO_NORMAL, 1000, &length) || length == 0)
                return false;  // Notepad sets the whole text in one go, so any text at all is all of it
            return darkPixels(edit) > 50 && settled(edit);
        },
        kNotepadBound);
    std::optional<double> ms;
    if (shown) ms = msSince(t0);
    std::printf("  notepad.exe: %s ms\n", msText(ms).c_str());
    return ms;
}

// Opens of a size, each in a fresh vantrel.exe, best of the runs; then Notepad, best of its runs.
void measureOpens(const Context& c, const std::string& tag, std::size_t size, int runs, int notepadRuns) {
    const Definition d = writeDefinition(c.items, tag, size);
    std::vector<std::optional<double>> times;
    std::string why;
    for (int i = 0; i < runs; ++i) {
        Session s(c.work);
        times.push_back(s.open(d, c.opt.opBound));
        if (!times.back()) why = s.why();
        std::printf("  vantrel.exe, open %d: %s ms\n", i + 1, msText(times.back()).c_str());
    }
    resultMs("open_ms." + tag, best(times), why);
    std::vector<std::optional<double>> notepad;
    for (int i = 0; i < notepadRuns; ++i) notepad.push_back(openInNotepad(d, c.work));
    if (notepadRuns) resultMs("notepad_open_ms." + tag, best(notepad));
    removeFile(d.path);
}

// Rounds of load and "GO!" in a fresh vantrel.exe each, paired with the floors on the same file: the times (best
// of the rounds) and the working sets (the largest of the rounds). The file stays for the native yardsticks.
// The load floor cuts the lines as the editor does: at a lone LF too when the editor's line count says so.
Definition measureRounds(const Context& c, const std::string& tag, std::size_t size, int runs, bool floors) {
    const Definition d = writeDefinition(c.items, tag, size);
    result("file_bytes." + tag, std::to_string(d.bytes));
    const fs::path out = c.outputs / d.path.filename();
    const fs::path floorOut = c.outputs / ("floor-" + d.path.filename().string());
    std::vector<std::optional<double>> opens, gos, floorLoads, floorGos;
    std::uint64_t loadExtra = 0, goExtra = 0, empty = 0;
    bool measured = false, checked = false;
    std::string openWhy = "timeout", goWhy = "timeout", floorRule;
    for (int i = 0; i < runs; ++i) {
        Session s(c.work);
        opens.push_back(s.open(d, c.opt.opBound));
        const std::optional<Memory> afterLoad = s.memory.now();
        if (floors) {
            if (floorRule.empty() && opens.back()) {
                const std::optional<std::size_t> lines = s.lineCount();
                floorRule = lines && *lines > d.crLfLines + 1 ? "all" : "cr";  // + 1: a last empty line, if counted
                std::printf("  the editor has %s lines: the load floor cuts at %s\n",
                            lines ? std::to_string(*lines).c_str() : "(not told)",
                            floorRule == "all" ? "CR, LF and CR LF" : "CR and CR LF");
            }
            floorLoads.push_back(runFloor("load " + quoted(d.path) + (floorRule == "all" ? "" : " cr")));
            floorGos.push_back(runFloor("go " + quoted(d.path) + " " + quoted(floorOut) + " " + kSource + " " + kTarget));
        }
        if (!opens.back() || !afterLoad || !s.pressDevices()) {
            openWhy = goWhy = s.why();
            std::printf("  round %d: the load did not finish (%s)\n", i + 1, openWhy.c_str());
            continue;
        }
        s.memory.resetPeak();
        gos.push_back(s.go(out, d.savedBytes, c.opt.opBound));
        if (!gos.back()) goWhy = s.why();
        const std::optional<Memory> afterGo = s.memory.now();
        std::printf("  round %d: open %s ms, \"GO!\" %s ms; working set empty %s MB, peak after the load %s MB, "
                    "peak during \"GO!\" %s MB\n",
                    i + 1, msText(opens.back()).c_str(), msText(gos.back()).c_str(),
                    megabytes(s.emptyWorkingSet).c_str(), megabytes(afterLoad->peakWorkingSet).c_str(),
                    afterGo ? megabytes(afterGo->peakWorkingSet).c_str() : "?");
        loadExtra = std::max(loadExtra, afterLoad->peakWorkingSet - std::min(afterLoad->peakWorkingSet, s.emptyWorkingSet));
        empty = std::max(empty, s.emptyWorkingSet);
        measured = true;
        if (afterGo && gos.back())
            goExtra = std::max(goExtra, afterGo->peakWorkingSet - std::min(afterGo->peakWorkingSet, s.emptyWorkingSet));
        if (gos.back() && !checked) {
            checked = true;
            const bool same = savedMatches(out, d);
            std::printf("  the saved file %s the rewritten definition followed by CR LF\n", same ? "is" : "is NOT");
            result("go_saved_ok." + tag, same ? "yes" : "no");
        }
    }
    resultMs("open_ms." + tag, best(opens), openWhy);
    resultMs("go_ms." + tag, best(gos), goWhy);
    if (floors) {
        resultMs("floor_load_ms." + tag, best(floorLoads));
        resultMs("floor_go_ms." + tag, best(floorGos));
    }
    if (measured) {
        result("ws_empty_bytes." + tag, std::to_string(empty));
        result("ws_load_extra_bytes." + tag, std::to_string(loadExtra));
        if (goExtra) result("ws_go_extra_bytes." + tag, std::to_string(goExtra));
    }
    removeFile(out);
    removeFile(floorOut);
    return d;
}

// The first keys typed after loading a text of a million lines: the completion words must not stall them.
void measureKeysAfterLoad(const Context& c, std::size_t lines) {
    std::string block;
    vb::DefinitionBlocks(vb::LineEnds::crLf).next(block);
    const std::size_t perBlock = vb::definitionLines(block);
    // Later blocks are a little longer (their numbers have more digits): 5 % more than the first one's share.
    const Definition d = writeDefinition(c.items, "Lines", (lines + perBlock - 1) / perBlock * block.size() * 21 / 20,
                                         vb::LineEnds::crLf);
    result("keys_lines", std::to_string(d.lines));
    Session s(c.work);
    const std::optional<double> ms =
        s.open(d, c.opt.opBound) ? s.longestKeyWait("PresetName = Pistol2", c.opt.opBound) : std::nullopt;
    resultMs("keys_after_load_ms", ms, s.why());
    removeFile(d.path);
}

// Keys typed at the start of a text: of one line (a long line), or a small one (what any keystroke costs here).
void measureKeysAtStart(const Context& c, const std::string& key, const std::string& tag, std::size_t size,
                        vb::LineEnds ends) {
    const Definition d = writeDefinition(c.items, "Keys" + tag, size, ends);
    Session s(c.work);
    const std::optional<double> ms = s.open(d, c.opt.opBound) ? s.longestKeyWait("Mass2", c.opt.opBound) : std::nullopt;
    resultMs(key + "." + tag, ms, s.why());
    removeFile(d.path);
}

// One line of a definition's line repeated (a TAB every 29 bytes) to `size` bytes or more, with only a final CR LF.
Definition writeLongLine(const fs::path& folder, const std::string& tag, std::size_t size) {
    static constexpr std::string_view kUnit = "\tFilePath = Pistol.rte/a.png ";
    Definition d{tag, size, vb::LineEnds::oneLine, folder / ("Pistol" + tag + ".ini")};
    std::string part;
    part.reserve((1u << 20) + kUnit.size());
    std::ofstream out(d.path, std::ios::binary | std::ios::trunc);
    while (d.bytes < size) {
        part.clear();
        while (part.size() < (1u << 20) && d.bytes + part.size() < size) part += kUnit;
        out.write(part.data(), static_cast<std::streamsize>(part.size()));
        d.bytes += part.size();
    }
    out.write("\r\n", 2);
    d.bytes += 2;
    d.lines = d.crLfLines = 1;
    if (!out.flush()) throw std::runtime_error("cannot write " + d.path.string());
    std::printf("%s: %llu bytes, one line, %s\n", tag.c_str(), static_cast<unsigned long long>(d.bytes),
                d.path.string().c_str());
    return d;
}

// Ten letters typed as one growing word at the start, in the middle and at the end of one long line, each timed until
// its character is on the screen: the first key at each place (typed into the loaded line: the keys of the place
// before are undone first) and the longest wait of the nine after it. The middle is reached by scrolling the view to
// the line's middle and clicking its first column.
void measureKeysOnLongLine(const Context& c, const std::string& tag, std::size_t size) {
    const Definition d = writeLongLine(c.items, "Places" + tag, size);
    Session s(c.work);
    std::printf("keys on the %s line:\n", tag.c_str());
    const bool opened = s.open(d, c.opt.opBound).has_value();
    auto settle = [&](const std::vector<INPUT>& keys) {
        e2e::sendKeys(keys);
        return pollUntil([&] { return settled(s.editor); }, c.opt.opBound);
    };
    const std::string word = "Massabcdef";
    for (const char* place : {"start", "middle", "end"}) {
        std::optional<double> first, later;
        if (opened && e2e::setFocus(s.editor)) {
            const std::string at = place;
            bool placed = true;
            if (at == "start") {
                placed = settle(ctrlKey(VK_HOME));
            } else if (at == "end") {
                // End scrolls the view to the line's end: it is done once the caret has moved and all is painted.
                const std::optional<RECT> before = caretRect(s.editor);
                e2e::sendKeys(e2e::keyStroke(VK_END));
                placed = pollUntil(
                    [&] {
                        const std::optional<RECT> now = caretRect(s.editor);
                        return now && before && now->left != before->left && settled(s.editor);
                    },
                    c.opt.opBound);
            } else {
                SCROLLINFO si{};
                si.cbSize = sizeof si;
                si.fMask = SIF_POS;
                si.nPos = static_cast<int>(std::min<std::size_t>(size / 2, 0x7fffffff));
                SetScrollInfo(s.editor, SB_HORZ, &si, TRUE);
                DWORD_PTR ignored = 0;
                SendMessageTimeoutA(s.editor, WM_HSCROLL, MAKEWPARAM(SB_THUMBTRACK, 0), 0, SMTO_NORMAL, 60000, &ignored);
                SendMessageTimeoutA(s.editor, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 3), SMTO_NORMAL, 60000, &ignored);
                SendMessageTimeoutA(s.editor, WM_LBUTTONUP, 0, MAKELPARAM(3, 3), SMTO_NORMAL, 60000, &ignored);
                placed = pollUntil([&] { return settled(s.editor); }, c.opt.opBound);
            }
            const std::vector<double> waits = placed ? s.keyWaitsToScreen(word, c.opt.opBound) : std::vector<double>{};
            if (!waits.empty()) first = waits.front();
            if (waits.size() == word.size()) later = *std::max_element(waits.begin() + 1, waits.end());
            if (!waits.empty()) settle(ctrlKey('Z'));  // the keys typed at this place undo together: the loaded line
        }
        resultMs("keys_place_first_ms." + tag + "." + place, first, s.why());
        resultMs("keys_place_later_ms." + tag + "." + place, later, s.why());
    }
    removeFile(d.path);
}

// The same keys into the lower box, Wine's own EDIT control: what typing from outside costs with this harness.
void measureKeysIntoEditBox(const Context& c) {
    Session s(c.work);
    std::printf("the lower box (an EDIT control):\n");
    resultMs("keys_edit_box_ms", s.longestKeyWait("Mass2", c.opt.opBound, s.source));
}

// Select-all + Delete, its undo, its redo, and a paste into the whole text, each timed until painted, with the
// peak working set of each beside what it may be: after the load + the bytes inserted + a quarter of the text.
void measureEditing(const Context& c, const Definition& d, std::size_t pasteSize) {
    const std::string& tag = d.tag;
    std::printf("editing the %s definition:\n", tag.c_str());
    Session s(c.work);
    auto report = [&](const std::string& op, const Session::Edit& e, std::uint64_t base, std::uint64_t inserted) {
        const std::uint64_t bound = base + inserted + d.bytes / 4;
        std::printf("  %s: %s ms, peak working set %s MB (bound %s MB)%s\n", op.c_str(), msText(e.ms).c_str(),
                    megabytes(e.peak).c_str(), megabytes(bound).c_str(),
                    s.memory.stoppedAtCap() ? ", stopped at the memory cap" : "");
        resultMs("edit_ms." + tag + "." + op, e.ms, s.why());
        result("edit_peak_bytes." + tag + "." + op, std::to_string(e.peak));
        result("edit_bound_bytes." + tag + "." + op, std::to_string(bound));
        return e.ms.has_value();
    };
    if (!s.open(d, c.opt.opBound)) {
        std::printf("  the load did not finish\n");
        return;
    }
    const std::uint64_t afterLoad = s.memory.now().value_or(Memory{}).workingSet;
    result("edit_bytes." + tag, std::to_string(d.bytes));
    if (!e2e::setFocus(s.editor)) throw std::runtime_error("cannot put the focus on the editor");
    // The end states, told from the screen and the caret: an empty editor has no dark pixels and its caret at the
    // top left; any other step is over when the picture or the caret has changed. Ctrl+A alone moves the caret to
    // the end of the text, so select-all + Delete is not taken for done before the Delete.
    auto caretAtStart = [&] {
        const std::optional<RECT> r = caretRect(s.editor);
        return r && r->top <= 2 && r->left <= 4;
    };
    auto empty = [&] { return caretAtStart() && darkPixels(s.editor) <= s.emptyDark + 10; };
    auto changed = [&] {
        const Picture before = capture(s.editor);
        const std::optional<RECT> caret = caretRect(s.editor);
        return [&s, before, caret] {
            const std::optional<RECT> now = caretRect(s.editor);
            const bool moved = now.has_value() != caret.has_value() ||
                               (now && (now->left != caret->left || now->top != caret->top));
            return moved || differingPixels(capture(s.editor), before) > 200;
        };
    };

    std::vector<INPUT> selectAllDelete = ctrlKey('A');
    for (const INPUT& k : e2e::keyStroke(VK_DELETE)) selectAllDelete.push_back(k);
    if (!report("delete", s.edit(selectAllDelete, empty, c.opt.opBound), afterLoad, 0) ||
        !report("undo", s.edit(ctrlKey('Z'), changed(), c.opt.opBound), afterLoad, 0) ||
        !report("redo", s.edit(ctrlKey('Y'), empty, c.opt.opBound), afterLoad, 0))
        return;
    // The text back, the caret at its start, a text of its own on the clipboard: then the paste. The pasted text
    // ends inside a line, so the caret after it is never where it was.
    if (!s.edit(ctrlKey('Z'), changed(), c.opt.opBound).ms || !s.edit(ctrlKey(VK_HOME), caretAtStart, c.opt.opBound).ms)
        return;
    {
        std::string paste;
        paste.reserve(pasteSize + 1024);
        vb::DefinitionBlocks blocks(vb::LineEnds::mostlyLf, 88172645u);
        while (paste.size() + 16 < pasteSize) blocks.next(paste);
        paste += "Pasted = end";
        e2e::setClipboardText(paste);
        std::printf("  %zu bytes on the clipboard\n", paste.size());
        report("paste", s.edit(ctrlKey('V'), changed(), c.opt.opBound), afterLoad, paste.size());
        // What the clipboard's text costs any program that reads it, before it keeps a byte of it.
        unsigned long long block = 0;
        if (runFloor("clipboard", &block)) result("edit_clipboard_bytes." + tag, std::to_string(block));
    }
}

// The keystroke rows: a small text, the first keys after loading a million lines, then long lines at each place.
void measureKeys(const Context& c) {
    const Options& opt = c.opt;
    measureKeysAtStart(c, "keys_ms", "1KB", 1u << 10, vb::LineEnds::mostlyLf);
    measureKeysAfterLoad(c, opt.smoke ? 10000 : 1000000);
    if (opt.smoke) return measureKeysOnLongLine(c, "1MiB", 1u << 20);
    measureKeysOnLongLine(c, "20MiB", 20u << 20);
    measureKeysOnLongLine(c, "256MiB", 256u << 20);
    if (opt.large) measureKeysOnLongLine(c, "1GiB", std::size_t{1} << 30);
}

int run(const Options& opt) {
    Context c{opt, opt.files, opt.files / "Pistol.rte", opt.files / "Base.rte" / "Devices" / "Pistol.rte"};
    fs::create_directories(c.items);
    fs::create_directories(c.outputs);
    if (opt.keysOnly) {
        measureKeys(c);
        return 0;
    }
    {
        Session probe(c.work);
        const std::optional<Memory> api = probe.memory.now(), proc = probe.memory.fromProc();
        std::printf("Working sets: GetProcessMemoryInfo on the process handle (WorkingSetSize, PeakWorkingSetSize), "
                    "which Wine answers from the Linux process (an empty vantrel.exe: %s / %s MB; its /proc status "
                    "VmRSS / VmHWM: %s / %s MB); the peak is set back before each measured step through "
                    "/proc/<pid>/clear_refs: %s; memory cap per process %s MB\n",
                    api ? megabytes(api->workingSet).c_str() : "?", api ? megabytes(api->peakWorkingSet).c_str() : "?",
                    proc ? megabytes(proc->workingSet).c_str() : "?",
                    proc ? megabytes(proc->peakWorkingSet).c_str() : "?",
                    probe.memory.canResetPeak() && probe.memory.resetPeak() ? "yes" : "NO, peaks since start",
                    megabytes(probe.memory.cap()).c_str());
        result("peak_reset", probe.memory.canResetPeak() ? "yes" : "no");
    }
    const std::size_t big = opt.smoke ? (1u << 20) : (100u << 20);
    const std::string bigTag = opt.smoke ? "1MB" : "100MB";
    const int runs = opt.smoke ? 1 : 5;

    if (opt.smoke) {
        measureOpens(c, "1KB", 1u << 10, 1, 1);
    } else {
        measureOpens(c, "1MB", 1u << 20, 3, 3);
        measureOpens(c, "10MB", 10u << 20, 3, 1);  // some 12 s each: far from the target either way
    }
    measureRounds(c, "1KB", 1u << 10, runs, false);
    const Definition bigFile = measureRounds(c, bigTag, big, runs, true);
    std::optional<Definition> largeFile;
    if (opt.large) largeFile = measureRounds(c, "1GiB", std::size_t{1} << 30, 3, true);
    measureKeysIntoEditBox(c);
    measureKeys(c);
    measureEditing(c, largeFile ? *largeFile : bigFile, big);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IONBF, 0);  // each line as it comes, also into a file
    Options opt;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--smoke") {
            opt.smoke = true;
            opt.opBound = Millis(30000);
        } else if (a == "--large") {
            opt.large = true;
            opt.opBound = Millis(300000);
        } else if (a == "--keys") {
            opt.keysOnly = true;
        } else if (a == "--files" && i + 1 < argc) {
            opt.files = argv[++i];
        } else {
            std::fprintf(stderr, "usage: vantrel_winbench.exe [--smoke | --large] [--keys] --files DIR\n");
            return 2;
        }
    }
    if (opt.files.empty()) {
        std::fprintf(stderr, "usage: vantrel_winbench.exe [--smoke | --large] [--keys] --files DIR\n");
        return 2;
    }
    try {
        return run(opt);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "winbench: %s\n", e.what());
        return 2;
    }
}
