// Timings under Wine: vantrel.exe showing a definition file picked in its open dialog, beside Wine's own Notepad
// opening the same file, and Ctrl+End on the largest one. Prints a line per figure and "RESULT <key> <value>" lines.
//
// Usage: vantrel_winbench.exe [--smoke]   (--smoke: the 1 KB and 1 MB files only, one run each)
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "definition_text.h"
#include "driver.h"

namespace {

namespace fs = std::filesystem;
using e2e::Millis;
using Clock = std::chrono::steady_clock;

constexpr int kMemo = 101, kLoad = 104, kClear = 105;
constexpr int kFileNameBox = 0x47c;  // Wine: ComboBoxEx32 > ComboBox > Edit; Windows: ComboBox > Edit
// Wine's Notepad may need a minute or more for 10 MB on a slow machine; past this it counts as not done.
constexpr Millis kNotepadBound{300000};
constexpr Millis kOpenBound{300000};
constexpr Millis kScrollBound{60000};
// What "still answering" means while the end of the largest file comes into view.
constexpr Millis kAnswerBound{2000};

double msSince(Clock::time_point t0) { return std::chrono::duration<double, std::milli>(Clock::now() - t0).count(); }

// Like e2e::waitUntil, but polls every millisecond: the fastest opens take a few tens of them.
bool pollUntil(const std::function<bool()>& done, Millis bound) {
    const auto end = Clock::now() + bound;
    for (;;) {
        if (done()) return true;
        if (Clock::now() >= end) return false;
        Sleep(1);
    }
}

// True when the window's thread handled a message within the bound; the caller learns how long that took.
bool answers(HWND w, Millis bound, double* tookMs = nullptr) {
    const auto t0 = Clock::now();
    DWORD_PTR ignored = 0;
    const bool ok = SendMessageTimeoutA(w, WM_NULL, 0, 0, SMTO_NORMAL, static_cast<UINT>(bound.count()), &ignored) != 0;
    if (tookMs) *tookMs = msSince(t0);
    return ok;
}

// The length of a control's text, or nothing while its thread is busy past the bound.
std::optional<std::size_t> textLength(HWND w, Millis bound = Millis(1000)) {
    DWORD_PTR length = 0;
    if (!SendMessageTimeoutA(w, WM_GETTEXTLENGTH, 0, 0, SMTO_NORMAL, static_cast<UINT>(bound.count()), &length))
        return std::nullopt;
    return static_cast<std::size_t>(length);
}

// How many pixels of the window's client area are dark on the screen (text on a light background). Read from the
// screen: another process's window DC gives nothing to read under Wine. The caret's first columns are left out.
std::size_t darkPixels(HWND w) {
    RECT r{};
    GetClientRect(w, &r);
    const int width = r.right, height = r.bottom;
    if (width <= 8 || height <= 0) return 0;
    POINT origin{0, 0};
    ClientToScreen(w, &origin);
    BITMAPINFO bi{};
    bi.bmiHeader = {sizeof bi.bmiHeader, width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    HDC screen = GetDC(nullptr);
    HDC mem = CreateCompatibleDC(screen);
    void* bits = nullptr;
    HBITMAP bmp = CreateDIBSection(mem, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(mem, bmp);
    BitBlt(mem, 0, 0, width, height, screen, origin.x, origin.y, SRCCOPY);
    GdiFlush();
    std::size_t dark = 0;
    const auto* px = static_cast<const std::uint8_t*>(bits);  // B, G, R, unused
    for (int y = 0; y < height; ++y)
        for (int x = 4; x < width; ++x) {
            const std::uint8_t* p = px + (static_cast<std::size_t>(y) * width + x) * 4;
            dark += p[0] + 2 * p[1] + p[2] < 4 * 96;
        }
    SelectObject(mem, old);
    DeleteObject(bmp);
    DeleteDC(mem);
    ReleaseDC(nullptr, screen);
    return dark;
}

// The text is on the screen: nothing is left to paint, the thread has handled a message since (so the paint that
// emptied the region has ended), and the control shows dark pixels.
bool textOnScreen(HWND w) {
    return !GetUpdateRect(w, nullptr, FALSE) && answers(GetAncestor(w, GA_ROOT), kAnswerBound) && darkPixels(w) > 50;
}

// Where the caret of the window's thread is, in the client area of the window that owns it.
std::optional<RECT> caretRect(HWND w) {
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    if (!GetGUIThreadInfo(GetWindowThreadProcessId(w, nullptr), &info) || info.hwndCaret != w) return std::nullopt;
    return info.rcCaret;
}

HWND findDescendant(HWND parent, const std::string& cls) {
    for (HWND c : e2e::children(parent)) {
        if (e2e::className(c) == cls) return c;
        if (HWND d = findDescendant(c, cls)) return d;
    }
    return nullptr;
}

HWND fileNameEdit(HWND dialog) {
    HWND box = GetDlgItem(dialog, kFileNameBox);
    if (!box) return nullptr;
    return e2e::className(box) == "Edit" ? box : findDescendant(box, "Edit");
}

struct DefinitionFile {
    std::string tag;  // "1MB"
    std::size_t bytes = 0, lines = 0;
    fs::path path;
};

DefinitionFile writeDefinition(const fs::path& folder, const std::string& tag, std::size_t size) {
    const std::string text = vantrel::bench::definitionFile(size);
    DefinitionFile f{tag, text.size(), vantrel::bench::definitionLines(text), folder / ("Pistol" + tag + ".ini")};
    std::ofstream(f.path, std::ios::binary).write(text.data(), static_cast<std::streamsize>(text.size()));
    return f;
}

std::string msText(const std::optional<double>& ms) {
    if (!ms) return "timeout";
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f", *ms);
    return buf;
}

// One vantrel.exe with its main window and editor.
struct Vantrel {
    fs::path exe = e2e::vantrelExe();
    e2e::Program app;
    HWND main, editor;
    explicit Vantrel(const fs::path& workDir)
        : app(exe, e2e::commandLine(exe, ""), workDir.string()), main(app.waitMainWindow()),
          editor(e2e::child(main, kMemo)) {}

    void clear() {
        e2e::click(e2e::child(main, kClear));
        if (!pollUntil([&] { return textLength(editor) == std::size_t{0} && answers(main, kAnswerBound); }, kOpenBound))
            throw std::runtime_error("\"Cleare\" did not empty the editor");
    }

    // From pressing Open in the dialog, with the path typed in, to the loaded text on the screen; nothing on a
    // timeout. The editor starts empty, so its first dark pixels are the loaded text's.
    std::optional<double> open(const DefinitionFile& f) {
        e2e::click(e2e::child(main, kLoad));
        HWND dialog = app.waitDialog("Open Dialog", e2e::kStartBound);
        if (!dialog) throw std::runtime_error("no \"Open Dialog\" after \"Load\"");
        HWND name = nullptr;
        if (!pollUntil([&] { return (name = fileNameEdit(dialog)) != nullptr; }, e2e::kBound))
            throw std::runtime_error("no file-name box in the open dialog");
        const std::string path = f.path.string();
        SendMessageA(name, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(path.c_str()));
        if (e2e::windowText(name) != path) throw std::runtime_error("the file-name box did not take the path");

        const auto t0 = Clock::now();
        e2e::click(GetDlgItem(dialog, IDOK));
        // The load runs inside the click's handling once the dialog has gone; until it ends, nothing is answered.
        // Where the time goes: until the dialog has gone, until the editor holds the text, until it is shown.
        std::optional<double> gone, loaded;
        const bool shown = pollUntil(
            [&] {
                if (!gone && !IsWindow(dialog)) gone = msSince(t0);
                if (gone && !loaded && textLength(editor) == f.bytes) loaded = msSince(t0);
                return loaded && textOnScreen(editor);
            },
            kOpenBound);
        const double ms = msSince(t0);
        std::printf("  (dialog gone after %s ms, text in the editor after %s ms)\n", msText(gone).c_str(),
                    msText(loaded).c_str());
        if (!shown) {
            const std::optional<std::size_t> length = textLength(editor);
            std::printf("  not shown within the bound: dialog %s, editor text %s of %zu bytes, %zu dark pixels\n",
                        IsWindow(dialog) ? "still open" : "closed",
                        length ? std::to_string(*length).c_str() : "not answered", f.bytes, darkPixels(editor));
            return std::nullopt;
        }
        return ms;
    }

    // Ctrl+End: the time until the caret on the last line is in view and painted, and the longest wait for an
    // answer meanwhile. The caret starts on the first line; only the end of the text puts it below the top row.
    struct Scroll {
        bool reached = false, answering = false;
        double ms = 0, longestWaitMs = 0;
    };
    Scroll scrollToEnd() {
        Scroll s;
        if (!e2e::setFocus(editor)) throw std::runtime_error("cannot put the focus on the editor");
        std::vector<INPUT> keys(4);
        const WORD vks[] = {VK_CONTROL, VK_END, VK_END, VK_CONTROL};
        for (int i = 0; i < 4; ++i) {
            keys[i].type = INPUT_KEYBOARD;
            keys[i].ki.wVk = vks[i];
            keys[i].ki.dwFlags = i >= 2 ? KEYEVENTF_KEYUP : 0;
        }
        RECT client{};
        GetClientRect(editor, &client);
        const auto t0 = Clock::now();
        e2e::sendKeys(keys);
        s.reached = pollUntil(
            [&] {
                double took = 0;
                const bool ok = answers(main, kScrollBound, &took);
                s.longestWaitMs = std::max(s.longestWaitMs, took);
                const std::optional<RECT> caret = caretRect(editor);
                return ok && caret && caret->top > 0 && caret->bottom <= client.bottom && textOnScreen(editor);
            },
            kScrollBound);
        s.ms = msSince(t0);
        double took = 0;
        s.answering = answers(main, kAnswerBound, &took);
        s.longestWaitMs = std::max(s.longestWaitMs, took);
        return s;
    }
};

struct NotepadOpen {
    std::optional<double> ms;  // nothing: not shown within the bound
    std::size_t length = 0;    // what its EDIT control then held
};

// From starting Wine's own Notepad on the file to its EDIT control holding the text, on the screen and answering.
NotepadOpen openInNotepad(const DefinitionFile& f, const fs::path& workDir) {
    char system[MAX_PATH] = {};
    GetSystemDirectoryA(system, sizeof system);
    const fs::path exe = fs::path(system) / "notepad.exe";
    std::string args = "\"";  // piece by piece: GCC 12 misreads "\"" + s as an overlapping copy
    args += f.path.string();
    args += '"';
    NotepadOpen r;
    const auto t0 = Clock::now();
    e2e::Program notepad(exe, e2e::commandLine(exe, args), workDir.string());
    HWND edit = nullptr;
    const bool shown = pollUntil(
        [&] {
            if (!edit) {
                for (HWND w : notepad.topWindows(true))
                    if (e2e::className(w) == "Notepad") edit = FindWindowExA(w, nullptr, "Edit", nullptr);
                if (!edit) return false;
            }
            // Notepad sets the whole text in one go, so any text at all is all of it.
            const std::optional<std::size_t> length = textLength(edit);
            if (!length || *length == 0) return false;
            r.length = *length;
            return textOnScreen(edit);
        },
        kNotepadBound);
    if (shown) r.ms = msSince(t0);
    return r;  // Program's destructor ends Notepad
}

void result(const std::string& key, const std::optional<double>& ms) {
    std::printf("RESULT %s %s\n", key.c_str(), msText(ms).c_str());
}

int run(bool smoke) {
    e2e::TempDir work("winbench");
    const fs::path folder = work.path() / "Pistol.rte";
    fs::create_directories(folder);
    // The 1 KB file shows what an open costs besides the text: the dialog closing and the window redrawn.
    struct Size {
        const char* tag;
        std::size_t bytes;
    };
    const std::vector<Size> sizes = smoke ? std::vector<Size>{{"1KB", 1u << 10}, {"1MB", 1u << 20}}
                                          : std::vector<Size>{{"1KB", 1u << 10}, {"1MB", 1u << 20},
                                                              {"10MB", 10u << 20}, {"100MB", 100u << 20}};
    const int runs = smoke ? 1 : 3;
    int failures = 0;

    for (const Size& size : sizes) {
        const DefinitionFile f = writeDefinition(folder, size.tag, size.bytes);
        const std::string& tag = f.tag;
        std::printf("%s: %zu bytes, %zu lines, %s\n", tag.c_str(), f.bytes, f.lines, f.path.string().c_str());
        {
            Vantrel v(work.path());
            std::optional<double> best;
            for (int i = 0; i < runs; ++i) {
                if (i) v.clear();
                const std::optional<double> ms = v.open(f);
                std::printf("  vantrel.exe, open %d: %s ms\n", i + 1, msText(ms).c_str());
                if (ms && (!best || *ms < *best)) best = ms;
                if (!ms) break;
            }
            result("vantrel_open_ms." + tag, best);
            failures += !best;
            if (best && &size == &sizes.back()) {
                const Vantrel::Scroll s = v.scrollToEnd();
                std::printf("  Ctrl+End: %s in %.1f ms, longest wait for an answer %.1f ms, answering afterwards: %s\n",
                            s.reached ? "last line in view" : "NOT at the end", s.ms, s.longestWaitMs,
                            s.answering ? "yes" : "NO");
                result("scroll_end_ms." + tag, s.reached ? std::optional<double>(s.ms) : std::nullopt);
                result("scroll_longest_wait_ms." + tag, s.longestWaitMs);
                std::printf("RESULT scroll_answering.%s %s\n", tag.c_str(), s.answering ? "yes" : "no");
                failures += !(s.reached && s.answering);
            }
        }
        if (size.bytes <= (10u << 20)) {  // at 100 MB Notepad is no yardstick, and no sensible bound would hold it
            const NotepadOpen n = openInNotepad(f, work.path());
            std::printf("  notepad.exe: %s ms, its EDIT control holding %zu characters\n", msText(n.ms).c_str(),
                        n.length);
            result("notepad_open_ms." + tag, n.ms);
        }
        std::error_code ignored;
        fs::remove(f.path, ignored);
    }
    return failures ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IONBF, 0);  // each line as it comes, also into a file
    const bool smoke = argc > 1 && std::string(argv[1]) == "--smoke";
    try {
        return run(smoke);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "winbench: %s\n", e.what());
        return 2;
    }
}
