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

#include "session.h"

namespace {

using namespace winbench;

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


}  // namespace

Definition winbench::writeDefinition(const fs::path& folder, const std::string& tag, std::size_t size,
                                     vb::LineEnds ends) {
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

namespace {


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

    if (opt.loadOnly) {
        measureRounds(c, "1KB", 1u << 10, runs, false);
        measureRounds(c, bigTag, big, runs, true);
        return 0;
    }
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
        } else if (a == "--load") {
            opt.loadOnly = true;
        } else if (a == "--exe" && i + 1 < argc) {
            Session::exeOverride = argv[++i];
        } else if (a == "--files" && i + 1 < argc) {
            opt.files = argv[++i];
        } else {
            std::fprintf(stderr, "usage: vantrel_winbench.exe [--smoke | --large] [--keys | --load] [--exe VANTREL.EXE] --files DIR\n");
            return 2;
        }
    }
    if (opt.files.empty()) {
        std::fprintf(stderr, "usage: vantrel_winbench.exe [--smoke | --large] [--keys | --load] [--exe VANTREL.EXE] --files DIR\n");
        return 2;
    }
    try {
        return run(opt);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "winbench: %s\n", e.what());
        return 2;
    }
}
