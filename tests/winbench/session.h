// What the benchmark's measurements share: the options, the figures printed, the definition files, one vantrel.exe
// started and watched from outside (Session).
#pragma once

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "definition_text.h"
#include "driver.h"
#include "process_memory.h"
#include "screen.h"

namespace winbench {

namespace fs = std::filesystem;
namespace vb = vantrel::bench;

inline constexpr char kSource[] = "Pistol.rte/";
inline constexpr char kTarget[] = "Base.rte/Devices/Pistol.rte/";
inline constexpr Millis kStartBound{30000};
inline constexpr Millis kNotepadBound{300000};  // Wine's Notepad may need minutes for 10 MB on a slow machine
inline constexpr Millis kPaintBound{30000};     // from a finished load to the text on the screen

struct Options {
    bool smoke = false, large = false;
    bool loadOnly = false;  // only the load rounds (1 KB and the large file): the load, "GO!" and memory rows
    bool keysOnly = false;  // only the keystroke rows on long lines, beside the 1 KB one: a quick measurement
    fs::path files;
    Millis opBound{120000};  // one open, "GO!" or editing operation; past it, the row is "not within the bound"
};

inline void result(const std::string& key, const std::string& value) { std::printf("RESULT %s %s\n", key.c_str(), value.c_str()); }

inline std::string msText(const std::optional<double>& ms) {
    if (!ms) return "timeout";
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f", *ms);
    return buf;
}

// A time, or why there is none: "timeout", "cap" (ended at the memory cap), "message" (a message box came),
// "ended" (the process ended by itself).
inline void resultMs(const std::string& key, const std::optional<double>& ms, const std::string& why = "timeout") {
    result(key, ms ? msText(ms) : why);
}

inline std::optional<double> best(const std::vector<std::optional<double>>& runs) {
    std::optional<double> b;
    for (const auto& r : runs)
        if (r && (!b || *r < *b)) b = r;
    return b;
}

struct Definition {
    std::string tag;  // "100MB"
    std::size_t size = 0;
    vb::LineEnds ends = vb::LineEnds::mostlyLf;
    fs::path path;
    std::uint64_t bytes = 0, lines = 0, crLfLines = 0;  // lines: LF or CR LF at their end
    std::uint64_t savedBytes = 2;  // what "GO!" in a fresh window saves: the rewritten text and CR LF
};

// A definition file of generated blocks of `size` bytes or more, with its figures.
Definition writeDefinition(const fs::path& folder, const std::string& tag, std::size_t size,
                           vb::LineEnds ends = vb::LineEnds::mostlyLf);

inline void removeFile(const fs::path& p) {
    std::error_code ignored;
    fs::remove(p, ignored);
}

inline std::uint64_t fileSize(const fs::path& p) {
    WIN32_FILE_ATTRIBUTE_DATA a{};
    if (!GetFileAttributesExA(p.string().c_str(), GetFileExInfoStandard, &a)) return UINT64_MAX;
    return (static_cast<std::uint64_t>(a.nFileSizeHigh) << 32) | a.nFileSizeLow;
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
    fs::path exe_ = exeOverride.empty() ? e2e::vantrelExe() : exeOverride;

public:
    // Another vantrel.exe to measure (an older build, paired with this one in the same run).
    static inline fs::path exeOverride;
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

// The keystroke rows (keys.cpp): a small text, the first keys after loading a million lines, long lines at each
// place; and the same keys into the lower box, Wine's own EDIT control.
void measureKeys(const Context& c);
void measureKeysIntoEditBox(const Context& c);

}  // namespace winbench
