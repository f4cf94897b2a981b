// The editor's costs on huge texts, each beside its yardstick in the same run; memory in child processes.
// Usage: vantrel_bench [--smoke] [benchmark flags]; --smoke runs each measure once on small texts.
#include <benchmark/benchmark.h>
#include <unistd.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "editor/completion.h"
#include "editor/editor_controller.h"
#include "editor/text_store.h"
#include "platform/headless/headless_platform.h"
#include "shell/schema.h"

using namespace vantrel;
using namespace vantrel::editor;

namespace {

// Every size below depends on this flag, and the texts and editors built from those sizes are kept
// once made, so main sets it before it registers or runs anything.
bool gSmoke = false;
std::size_t bigBytes() { return gSmoke ? (1u << 20) : 100u << 20; }
std::size_t editLines() { return gSmoke ? 10000 : 1000000; }
std::size_t longLineBytes() { return gSmoke ? (1u << 20) : 20u << 20; }
// Each of these lines is four bytes in memoryChild, so the full run holds 40,000,000 bytes and the
// cost per line shows far more than the cost per byte.
std::size_t tinyLines() { return gSmoke ? 100000 : 10000000; }
// The editor at its largest file, and what is pasted into it.
std::size_t hugeBytes() { return gSmoke ? (4u << 20) : std::size_t{1} << 30; }
std::size_t pasteBytes() { return gSmoke ? (1u << 20) : 100u << 20; }

// Definition-style text: TAB-indented "Key = Value" lines, CR LF breaks, a lone LF now and then,
// paths into modules and some 8-bit bytes.
std::string definitionText(std::size_t bytes, std::size_t maxLines = SIZE_MAX) {
    // Both tables have eight entries because the picks below take their index modulo 8; a table of
    // another length needs its modulus changed with it.
    static const char* keys[] = {"AddDevice", "PresetName", "FilePath", "Mass", "SpriteOffset", "IncludeFile",
                                 "GibImpulseLimit", "Description"};
    static const char* values[] = {"Base.rte/Devices/Pistol.rte/Pistol.png", "HDFirearm", "Pistol.rte/Sounds/Fire.wav",
                                   "12.5", "Vector", "Caf\xe9 Gr\xfc\xdf", "Base.rte/Actors/Soldier.ini", "-3"};
    std::string t;
    // With maxLines left at SIZE_MAX the product wraps to 64 below 2^64, still huge, so bytes wins
    // the min. A turn of the loop adds at most 72 bytes (3 TABs, 15 of key, 3, 38 of value, 11 of
    // lone LF, 2), so the text passes bytes by 71 at most and the spare 128 covers it.
    t.reserve(std::min(bytes, maxLines * 64) + 128);
    // The fixed seed gives the same text in every run and process, and a shorter text is always
    // the beginning of a longer one.
    std::uint32_t r = 12345;
    for (std::size_t n = 0; t.size() < bytes && n < maxLines; ++n) {
        // The arithmetic wraps at 32 bits, and the picks leave out the lowest bits, which repeat
        // soonest in such a generator. The first r is 3554416254: one TAB, key 1, value 4 and no
        // lone LF, so the text opens with a TAB and "PresetName = Vector".
        r = r * 1103515245u + 12345u;
        t.append(1 + (r >> 8) % 3, '\t');
        t += keys[(r >> 12) % 8];
        t += " = ";
        t += values[(r >> 16) % 8];
        // The extra piece goes in before the CR LF, so n counts one line although the text gets
        // two breaks.
        if ((r >> 20) % 50 == 0) t += "\n// lone LF";
        t += "\r\n";
    }
    return t;
}

// Built on the first call and kept until the process ends. Callers make that first call before
// their timed loop or with the clock paused, so that making the text is not measured.
const std::string& bigText() {
    static const std::string t = definitionText(bigBytes());
    return t;
}

// A surface that only counts what it is asked to draw.
struct CountingSurface : platform::DrawSurface {
    // Filled cells and text bytes added up; the benchmarks hand the sum to DoNotOptimize so that
    // the painting counts as used.
    std::size_t cells = 0;
    void fillCells(int, int, int cols, int rows, std::uint32_t) override { cells += static_cast<std::size_t>(cols * rows); }
    void textRun(int, int, std::string_view text, std::uint32_t, std::uint32_t, std::uint8_t) override {
        cells += text.size();
    }
    void marginMark(int, int, bool, std::uint32_t) override {}
};

// An editor on the headless window, showing 66 x 36 cells.
struct Editor {
    // The order of the members matters: the controller is built on the platform and the window on
    // the controller, and they are destroyed the other way round.
    platform::headless::HeadlessPlatform platform;
    EditorController controller{platform, definitionMemoSettings()};
    platform::headless::HeadlessEditorWindow window{platform::ControlSettings{}, controller};
    explicit Editor(std::string text) {
        controller.attach(window);
        controller.loadText(std::move(text));
    }
};

// ---- load and join ----

void BM_MemchrLineCount(benchmark::State& state) {
    const std::string& t = bigText();
    for (auto _ : state) {
        std::size_t lines = 0;
        // The length given to memchr is what remains after p. The step past each CR may reach the
        // end, where the length is 0 and the null result ends the loop. A lone LF is not counted.
        for (const char* p = t.data(); (p = static_cast<const char*>(std::memchr(p, '\r', t.data() + t.size() - p)));
             ++p)
            ++lines;
        benchmark::DoNotOptimize(lines);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * t.size()));
}

// The first change after a load: a line rewritten in place (arg 0), which keeps the compact index of the lines as
// loaded, or a line added (arg 1), which turns it into records.
void BM_FirstChangeAfterLoad(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        std::string copy = bigText();
        auto store = std::make_unique<TextStore>();
        store->load(std::move(copy));
        state.ResumeTiming();
        if (state.range(0) == 0)
            store->setLine(store->lineCount() / 2, "x");
        else
            store->replaceLines(store->lineCount() / 2, 1, {"x", "y"});
        benchmark::DoNotOptimize(store->lineCount());
        state.PauseTiming();
        store.reset();
        state.ResumeTiming();
    }
}

void BM_Load(benchmark::State& state) {
    for (auto _ : state) {
        // Copying the text and making the store happen off the clock, and so does freeing the
        // store below; only the load and the line count are timed.
        state.PauseTiming();
        std::string copy = bigText();
        auto store = std::make_unique<TextStore>();
        state.ResumeTiming();
        store->load(std::move(copy));
        benchmark::DoNotOptimize(store->lineCount());
        state.PauseTiming();
        store.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bigText().size()));
}

void BM_MemcpyFresh(benchmark::State& state) {
    const std::string& t = bigText();
    for (auto _ : state) {
        // A new buffer each round, since join also returns a new string each time: allocating and
        // first touching the memory belong to both figures.
        std::unique_ptr<char[]> buf(new char[t.size()]);
        std::memcpy(buf.get(), t.data(), t.size());
        benchmark::DoNotOptimize(buf.get());
        // Makes the compiler treat the copied bytes as read, so the memcpy cannot be dropped.
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bigText().size()));
}

void BM_Join(benchmark::State& state) {
    TextStore store;
    store.load(bigText());
    // The argument picks the case: 0 joins the text as loaded, 1 first changes its middle line.
    // The results are named Join/0 and Join/1, which main looks up.
    if (state.range(0)) store.setLine(store.lineCount() / 2, "edited");  // no longer the loaded bytes as they were
    for (auto _ : state) {
        std::string joined = store.join();
        benchmark::DoNotOptimize(joined.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bigText().size()));
}

// ---- painting ----

void BM_PaintScreen(benchmark::State& state) {
    // The library calls this function anew for each argument and while it looks for an iteration
    // count; being static, the editor is loaded only once for all of those calls.
    static Editor e(definitionText(SIZE_MAX, editLines()));
    // Stays 40 lines short of the end, more than the 36 rows shown. In a smoke run of 10000 lines
    // the argument 900000 becomes 9960, while the result keeps the name PaintScreen/900000.
    std::size_t top = std::min<std::size_t>(static_cast<std::size_t>(state.range(0)), editLines() - 40);
    e.controller.scroll(true, platform::ScrollAction::Track, static_cast<int>(top));
    for (auto _ : state) {
        CountingSurface s;
        e.controller.paint(s);
        benchmark::DoNotOptimize(s.cells);
    }
}

void BM_PaintLongLineScrolled(benchmark::State& state) {
    // One line of words; each paint scrolls sideways by a page and paints.
    static Editor e([] {
        // Each CR or LF is replaced by one blank, so the length stays the same and the text
        // becomes a single line that still has its TABs.
        std::string t = definitionText(longLineBytes());
        for (char& c : t)
            if (c == '\r' || c == '\n') c = ' ';
        return t;
    }());
    // Positions 200 short of the widest line keep the 66 columns of the window inside the text.
    std::size_t width = e.controller.store().widestLine();
    std::size_t col = state.range(0) ? width - 200 : 0;
    // The first paint far right finds the colouring points on its way once; measured apart below.
    e.controller.scroll(false, platform::ScrollAction::Track, static_cast<int>(width - 200));
    CountingSurface warm;
    e.controller.paint(warm);
    for (auto _ : state) {
        e.controller.scroll(false, platform::ScrollAction::Track, static_cast<int>(col));
        CountingSurface s;
        e.controller.paint(s);
        benchmark::DoNotOptimize(s.cells);
        // The test comes before the subtraction because col is unsigned: 130 goes to 64, and 64
        // goes on to width - 200 instead of below zero.
        col = col >= 66 ? col - 66 : width - 200;
    }
}

void BM_PaintLongLineFirstTimeAtItsEnd(benchmark::State& state) {
    std::string line = definitionText(longLineBytes());
    for (char& c : line)
        if (c == '\r' || c == '\n') c = ' ';
    Editor e(line);
    std::size_t width = e.controller.store().widestLine();
    for (auto _ : state) {
        state.PauseTiming();
        // Loading the same line again, off the clock, makes each round's paint the first one after
        // a load. The width taken above stays right because the text does not change.
        e.controller.loadText(line);
        state.ResumeTiming();
        e.controller.scroll(false, platform::ScrollAction::Track, static_cast<int>(width - 200));
        CountingSurface s;
        e.controller.paint(s);
        benchmark::DoNotOptimize(s.cells);
    }
}

// ---- completion words ----

void BM_CompletionRebuild(benchmark::State& state) {
    TextStore store;
    store.load(definitionText(SIZE_MAX, editLines()));
    for (auto _ : state) {
        // New words each round, so that nothing found by the round before is reused; making and
        // destroying them is part of the time.
        CompletionWords words;
        words.markStale();
        words.build(store);
        benchmark::DoNotOptimize(words.size());
    }
}

// ---- keystrokes in the middle of a million lines ----

void placeInMiddle(Editor& e) {
    std::size_t mid = editLines() / 2;
    // Both ends are the same position, so nothing is selected and the caret stands at column 3 of
    // the middle line, 500000 in a full run.
    e.controller.select({mid, 3}, {mid, 3});
}

void BM_TypeChar(benchmark::State& state) {
    static Editor e(definitionText(SIZE_MAX, editLines()));
    placeInMiddle(e);
    e.controller.charTyped('x');  // completion words are built on first use, not counted here
    e.controller.keyDown('Z', platform::kModCtrl);
    for (auto _ : state) {
        e.controller.charTyped('x');
        state.PauseTiming();
        // The undo runs off the clock and takes the typed character out again, so the line does
        // not grow from round to round.
        e.controller.keyDown('Z', platform::kModCtrl);
        e.controller.keyDown(platform::vk::Escape, 0);
        state.ResumeTiming();
    }
}

void BM_Enter(benchmark::State& state) {
    static Editor e(definitionText(SIZE_MAX, editLines()));
    placeInMiddle(e);
    for (auto _ : state) {
        e.controller.keyDown(platform::vk::Return, 0);
        state.PauseTiming();
        // Takes the new line out again, untimed, so that each Enter splits the same line of a text
        // of the same size.
        e.controller.keyDown('Z', platform::kModCtrl);
        state.ResumeTiming();
    }
}

void BM_UndoEnter(benchmark::State& state) {
    static Editor e(definitionText(SIZE_MAX, editLines()));
    placeInMiddle(e);
    for (auto _ : state) {
        state.PauseTiming();
        // There must be an Enter to undo, so it is made with the clock stopped; the timed undo
        // then also restores the text for the next round.
        e.controller.keyDown(platform::vk::Return, 0);
        state.ResumeTiming();
        e.controller.keyDown('Z', platform::kModCtrl);
    }
}

// ---- the editor at its largest file ----

Editor& hugeEditor() {
    // One editor shared by the select-all, undo, redo and paste benchmarks, because loading the
    // text is costly. Each of their rounds must therefore end with the text as it was found, or
    // the next one measures another text.
    static Editor e(definitionText(hugeBytes()));
    return e;
}

void BM_SelectAllDelete(benchmark::State& state) {
    Editor& e = hugeEditor();
    for (auto _ : state) {
        // The selecting and the deleting are timed together as one operation; the undo after them
        // brings the text back off the clock.
        e.controller.keyDown('A', platform::kModCtrl);
        e.controller.keyDown(platform::vk::Delete, 0);
        state.PauseTiming();
        e.controller.keyDown('Z', platform::kModCtrl);
        state.ResumeTiming();
    }
}

void BM_UndoSelectAllDelete(benchmark::State& state) {
    Editor& e = hugeEditor();
    for (auto _ : state) {
        state.PauseTiming();
        e.controller.keyDown('A', platform::kModCtrl);
        e.controller.keyDown(platform::vk::Delete, 0);
        state.ResumeTiming();
        e.controller.keyDown('Z', platform::kModCtrl);
        state.PauseTiming();
        e.controller.keyDown('Y', platform::kModCtrl);  // measured apart: redo
        // After the redo the text is deleted again; this undo brings it back for the next round.
        e.controller.keyDown('Z', platform::kModCtrl);
        state.ResumeTiming();
    }
}

void BM_RedoSelectAllDelete(benchmark::State& state) {
    Editor& e = hugeEditor();
    for (auto _ : state) {
        state.PauseTiming();
        e.controller.keyDown('A', platform::kModCtrl);
        e.controller.keyDown(platform::vk::Delete, 0);
        // Redo needs an undone step, so delete and undo come first, untimed. The undo after the
        // timed redo leaves the shared editor full again.
        e.controller.keyDown('Z', platform::kModCtrl);
        state.ResumeTiming();
        e.controller.keyDown('Y', platform::kModCtrl);
        state.PauseTiming();
        e.controller.keyDown('Z', platform::kModCtrl);
        state.ResumeTiming();
    }
}

void BM_PasteLarge(benchmark::State& state) {
    Editor& e = hugeEditor();
    const std::string clip = definitionText(pasteBytes());
    e.controller.select({1000, 2}, {1000, 2});
    for (auto _ : state) {
        state.PauseTiming();
        e.platform.clipboardText = clip;  // what the clipboard hands over is a fresh copy each time too
        state.ResumeTiming();
        e.controller.keyDown('V', platform::kModCtrl);
        state.PauseTiming();
        // Without this undo the shared text would grow by the whole clip, 100 MB in a full run,
        // with every round.
        e.controller.keyDown('Z', platform::kModCtrl);
        state.ResumeTiming();
    }
}

// Characters typed one after the other in the middle of a single line of the given size (the first keystroke,
// which writes the line back without its TABs, is made before).
void BM_TypeOnLongLine(benchmark::State& state) {
    // The argument counts units of 2^20 bytes: 20 asks for at least 20971520 bytes.
    std::string line = definitionText(static_cast<std::size_t>(state.range(0)) << 20);
    for (char& c : line)
        if (c == '\r' || c == '\n') c = ' ';
    Editor e(std::move(line));
    e.controller.select({0, 5000}, {0, 5000});
    e.controller.charTyped('x');
    for (auto _ : state) {
        e.controller.charTyped('x');
        state.PauseTiming();
        // There is no undo here, so the line gains one character a round, which is nothing beside
        // its megabytes.
        e.controller.keyDown(platform::vk::Escape, 0);
        state.ResumeTiming();
    }
}

// The first character typed at the start of a single line of the given size, right after its load: the key
// that writes the line in its edited form.
void BM_FirstKeyOnLongLine(benchmark::State& state) {
    std::string line = definitionText(static_cast<std::size_t>(state.range(0)) << 20);
    for (char& c : line)
        if (c == '\r' || c == '\n') c = ' ';
    for (auto _ : state) {
        state.PauseTiming();
        // A new editor each round, because the key changes the line and only the first key after a
        // load is wanted. Making and destroying it are off the clock.
        auto e = std::make_unique<Editor>(line);
        e->window.runIdle();  // its words counted, as a while after a load
        state.ResumeTiming();
        e->controller.charTyped('M');
        state.PauseTiming();
        e.reset();
        state.ResumeTiming();
    }
}

// Ten letters typed as one word into one line of a definition's line repeated (a TAB every 29 bytes), each key
// painted: at the line's start, its middle (scrolled there and clicked) or its end; undone after each round.
void BM_GrowingWordOnLongLine(benchmark::State& state) {
    std::string line;
    while (line.size() < longLineBytes()) line += "\tFilePath = Pistol.rte/a.png ";
    Editor e(line + "\r\n");
    e.window.runIdle();
    CountingSurface s;
    if (state.range(0) == 1) {
        e.controller.scroll(false, platform::ScrollAction::Track, static_cast<int>(line.size() / 2));
        e.window.click(3, 0);
    } else if (state.range(0) == 2) {
        e.controller.keyDown(platform::vk::End, 0);
    }
    e.controller.paint(s);
    for (auto _ : state) {
        for (char c : std::string("Massabcdef")) {
            e.controller.charTyped(static_cast<unsigned char>(c));
            e.controller.paint(s);
        }
        state.PauseTiming();
        e.controller.keyDown(platform::vk::Escape, 0);
        e.controller.keyDown('Z', platform::kModCtrl);
        e.controller.paint(s);
        state.ResumeTiming();
    }
    benchmark::DoNotOptimize(s.cells);
}

// One slice of the completion words of a large text: what an idle call costs at most (a keystroke counts less).
void BM_CompletionSlice(benchmark::State& state) {
    TextStore store;
    store.load(definitionText(bigBytes()));
    for (auto _ : state) {
        CompletionWords words;
        words.markStale();
        // Each round starts with stale words and does one slice only, never the rest. The size of
        // the slice is the controller's own constant, so the measure follows any change to it.
        words.buildSome(store, EditorController::kWordSlice);
        benchmark::DoNotOptimize(words.size());
    }
}

// ---- memory, each measure in a process of its own ----

std::size_t statusKb(const char* field) {
    // A line there looks like "VmRSS:", blanks, a number and "kB". The field is passed with its
    // colon; stoul skips the blanks and stops after the digits. A field that is not found gives 0.
    std::ifstream f("/proc/self/status");
    std::string line;
    while (std::getline(f, line))
        if (line.rfind(field, 0) == 0) return std::stoul(line.substr(std::strlen(field)));
    return 0;
}

// In the child: load the largest text into an editor; from then on the peak resident size is counted afresh
// (clear_refs) through select-all and Delete, its undo and redo, and a large paste. Reports the text's size, the
// resident size after the load, the bytes pasted and the peak since.
int editingMemoryChild() {
    auto* e = new Editor(definitionText(hugeBytes()));
    const std::size_t bytes = e->controller.store().joinedSize();
    std::string clip = definitionText(pasteBytes());
    const std::size_t pasted = clip.size();
    // Read after the clip is built, so this figure already holds one copy of the bytes to be
    // pasted.
    const std::size_t afterLoadKb = statusKb("VmRSS:");
    // Writing 5 sets the peak resident size back to the present one, so the peak of building and
    // loading the text drops out. The temporary stream closes at the end of this statement, so the
    // write is done before the first key.
    std::ofstream("/proc/self/clear_refs") << "5";
    e->controller.keyDown('A', platform::kModCtrl);
    e->controller.keyDown(platform::vk::Delete, 0);
    e->controller.keyDown('Z', platform::kModCtrl);
    e->controller.keyDown('Y', platform::kModCtrl);
    // Brings the text back, so that the paste goes into the full text and not an empty one.
    e->controller.keyDown('Z', platform::kModCtrl);
    e->controller.select({1000, 2}, {1000, 2});
    e->platform.clipboardText = std::move(clip);
    e->controller.keyDown('V', platform::kModCtrl);
    // Four numbers in the order measureMemory reads them: here the pasted bytes stand where the
    // other children print their line count.
    std::printf("%zu %zu %zu %zu\n", bytes, pasted, afterLoadKb, statusKb("VmHWM:"));
    return 0;
}

// In the child: build the text, load it into a store, report the peak resident size.
int memoryChild(const std::string& which) {
    if (which == "editing") return editingMemoryChild();
    std::size_t baseKb = statusKb("VmHWM:");
    std::string t;
    if (which == "definition") {
        t = definitionText(bigBytes());
    } else {
        t.reserve(tinyLines() * 4);
        for (std::size_t i = 0; i < tinyLines(); ++i) t += "\tx\r\n";
    }
    std::size_t bytes = t.size();
    TextStore store;
    store.load(std::move(t));
    const std::size_t residentKb = statusKb("VmRSS:"), peakKb = statusKb("VmHWM:"), lines = store.lineCount();
    // Then a line added, which turns the compact index of the lines as loaded into records.
    store.replaceLines(store.lineCount() / 2, 1, {"x", "y"});
    std::printf("%zu %zu %zu %zu %zu %zu\n", bytes, lines, baseKb, peakKb, residentKb, statusKb("VmRSS:"));
    return 0;
}

struct MemoryFigure {
    std::size_t bytes = 0, lines = 0, baseKb = 0, peakKb = 0, residentKb = 0, editedKb = 0;
};

MemoryFigure measureMemory(const char* self, const std::string& which) {
    int fd[2];
    MemoryFigure m;
    if (pipe(fd) != 0) return m;
    pid_t pid = fork();
    if (pid == 0) {
        dup2(fd[1], 1);
        close(fd[0]);
        std::string arg = "--memory-child=" + which;
        std::string smoke = gSmoke ? "--smoke" : "";
        if (gSmoke)
            execl(self, self, arg.c_str(), smoke.c_str(), static_cast<char*>(nullptr));
        else
            execl(self, self, arg.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fd[1]);
    char buf[256] = {};
    ssize_t n = read(fd[0], buf, sizeof buf - 1);
    close(fd[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (n > 0) std::sscanf(buf, "%zu %zu %zu %zu %zu %zu", &m.bytes, &m.lines, &m.baseKb, &m.peakKb, &m.residentKb, &m.editedKb);
    return m;
}

// Remembers each benchmark's time per iteration for the ratios printed at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    // Colours only when standard output is a terminal; a file or a pipe gets the plain table.
    RatioReporter() : ConsoleReporter(isatty(1) ? OO_Defaults : OO_Tabular) {}
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        // The time is kept in seconds for one iteration, and a later run of the same name replaces
        // the earlier one.
        for (const Run& r : runs)
            if (r.iterations > 0) seconds[baseName(r.benchmark_name())] = r.real_accumulated_time / static_cast<double>(r.iterations);
    }
    std::map<std::string, double> seconds;

private:
    static std::string baseName(std::string name) {
        // "Join/1/iterations:1" becomes "Join/1": the argument stays, so main finds the same names
        // in smoke and full runs.
        auto at = name.find("/iterations:");  // the smoke run's fixed count is no part of the name
        return at == std::string::npos ? name : name.substr(0, at);
    }
};

void ratio(const RatioReporter& rep, const char* what, const std::string& a, const std::string& b, double target) {
    auto ia = rep.seconds.find(a), ib = rep.seconds.find(b);
    // A benchmark left out by a filter has no time, and its ratio is then left out without a word.
    // The target is only printed beside the result; missing it fails nothing.
    if (ia == rep.seconds.end() || ib == rep.seconds.end()) return;
    std::printf("  %-44s %8.3f ms / %8.3f ms = %5.2f  (target %.1f)\n", what, ia->second * 1e3, ib->second * 1e3,
                ia->second / ib->second, target);
}

void absolute(const RatioReporter& rep, const char* what, const std::string& a) {
    auto it = rep.seconds.find(a);
    if (it != rep.seconds.end()) std::printf("  %-44s %10.2f us\n", what, it->second * 1e6);
}

void registerAll() {
    auto once = [](benchmark::internal::Benchmark* b) {
        b->Unit(benchmark::kMillisecond);
        if (gSmoke) b->Iterations(1);
    };
    auto fine = [](benchmark::internal::Benchmark* b) {
        b->Unit(benchmark::kMicrosecond);
        if (gSmoke) b->Iterations(1);
    };
    once(benchmark::RegisterBenchmark("MemchrLineCount", BM_MemchrLineCount));
    once(benchmark::RegisterBenchmark("Load", BM_Load));
    // Each of its runs loads the text first (untimed): a fixed number of them.
    once(benchmark::RegisterBenchmark("FirstChangeAfterLoad", BM_FirstChangeAfterLoad)->Arg(0)->Arg(1)->Iterations(10));
    once(benchmark::RegisterBenchmark("MemcpyFresh", BM_MemcpyFresh));
    once(benchmark::RegisterBenchmark("Join", BM_Join)->Arg(0)->Arg(1));
    fine(benchmark::RegisterBenchmark("PaintScreen", BM_PaintScreen)->Arg(10)->Arg(900000));
    fine(benchmark::RegisterBenchmark("PaintLongLineScrolled", BM_PaintLongLineScrolled)->Arg(0)->Arg(1));
    once(benchmark::RegisterBenchmark("PaintLongLineFirstTimeAtItsEnd", BM_PaintLongLineFirstTimeAtItsEnd)->Iterations(3));
    once(benchmark::RegisterBenchmark("CompletionRebuild", BM_CompletionRebuild));
    fine(benchmark::RegisterBenchmark("TypeChar", BM_TypeChar));
    fine(benchmark::RegisterBenchmark("Enter", BM_Enter));
    fine(benchmark::RegisterBenchmark("UndoEnter", BM_UndoEnter));
    once(benchmark::RegisterBenchmark("SelectAllDelete", BM_SelectAllDelete));
    once(benchmark::RegisterBenchmark("UndoSelectAllDelete", BM_UndoSelectAllDelete));
    once(benchmark::RegisterBenchmark("RedoSelectAllDelete", BM_RedoSelectAllDelete));
    once(benchmark::RegisterBenchmark("PasteLarge", BM_PasteLarge));
    fine(benchmark::RegisterBenchmark("TypeOnLongLine", BM_TypeOnLongLine)->Arg(gSmoke ? 1 : 20));
    // Each of its runs loads the line and counts its words first (untimed): a fixed number of them.
    fine(benchmark::RegisterBenchmark("FirstKeyOnLongLine", BM_FirstKeyOnLongLine)->Arg(gSmoke ? 1 : 20)->Iterations(20));
    fine(benchmark::RegisterBenchmark("CompletionSlice", BM_CompletionSlice));
    fine(benchmark::RegisterBenchmark("GrowingWordOnLongLine", BM_GrowingWordOnLongLine)->Arg(0)->Arg(1)->Arg(2));
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<char*> args;
    std::string child;
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "--smoke") == 0)
            gSmoke = true;
        else if (std::strncmp(argv[i], "--memory-child=", 15) == 0)
            child = argv[i] + 15;
        else
            args.push_back(argv[i]);
    }
    if (!child.empty()) return memoryChild(child);

    registerAll();
    int n = static_cast<int>(args.size());
    benchmark::Initialize(&n, args.data());
    RatioReporter rep;
    benchmark::RunSpecifiedBenchmarks(&rep);

    std::printf("\nRatios (time per operation, side by side in this run):\n");
    ratio(rep, "load / memchr line count", "Load", "MemchrLineCount", 3);
    absolute(rep, "the first change after the load: a line rewritten", "FirstChangeAfterLoad/0");
    absolute(rep, "the first change after the load: a line added (the records made)", "FirstChangeAfterLoad/1");
    ratio(rep, "join (untouched text) / memcpy into new buffer", "Join/0", "MemcpyFresh", 3);
    ratio(rep, "join (after an edit) / memcpy into new buffer", "Join/1", "MemcpyFresh", 3);
    ratio(rep, "paint at line 900000 / paint at line 10", "PaintScreen/900000", "PaintScreen/10", 1);
    ratio(rep, "paint at the end of a long line / at its start", "PaintLongLineScrolled/1", "PaintLongLineScrolled/0", 1);
    absolute(rep, "first paint at the end of the long line", "PaintLongLineFirstTimeAtItsEnd");
    std::printf("Keystrokes in the middle of %zu lines (target under 1000 us each):\n", editLines());
    absolute(rep, "type one character", "TypeChar");
    absolute(rep, "Enter", "Enter");
    absolute(rep, "undo of an Enter", "UndoEnter");
    absolute(rep, "rebuild of the completion words", "CompletionRebuild");

    std::printf("The editor at %zu MB (targets: each within 2000 ms; a keystroke and a word slice within a frame, 16 ms):\n",
                hugeBytes() >> 20);
    absolute(rep, "select all and Delete", "SelectAllDelete");
    absolute(rep, "its undo", "UndoSelectAllDelete");
    absolute(rep, "its redo", "RedoSelectAllDelete");
    std::printf("  (paste of %zu MB)\n", pasteBytes() >> 20);
    absolute(rep, "paste", "PasteLarge");
    absolute(rep, "a character typed into one long line", gSmoke ? "TypeOnLongLine/1" : "TypeOnLongLine/20");
    absolute(rep, "one slice of the completion words", "CompletionSlice");
    absolute(rep, "ten letters typed as a word at the start of a long line, each painted", "GrowingWordOnLongLine/0");
    absolute(rep, "the same in its middle", "GrowingWordOnLongLine/1");
    absolute(rep, "the same at its end", "GrowingWordOnLongLine/2");
    {
        MemoryFigure m = measureMemory(argv[0], "editing");
        if (m.bytes) {
            // Fields: the text's bytes, the bytes pasted, resident after the load, peak since.
            const double allowedKb = static_cast<double>(m.baseKb) + (m.lines + m.bytes / 4) / 1024.0;
            std::printf("  peak while editing %8.1f MB against %8.1f MB allowed (after the load %.1f MB + the %zu MB "
                        "pasted + a quarter of the text)\n",
                        static_cast<double>(m.peakKb) / 1024.0, allowedKb / 1024.0,
                        static_cast<double>(m.baseKb) / 1024.0, m.lines >> 20);
        }
    }
    std::printf("Peak resident size after loading into the store (each in its own process):\n");
    for (const char* which : {"definition", "tiny"}) {
        MemoryFigure m = measureMemory(argv[0], which);
        if (!m.bytes) continue;
        double file = static_cast<double>(m.bytes);
        std::printf("  %-10s %10zu bytes, %9zu lines: peak %8.1f MB = %4.2f x file (%4.2f x without the %0.1f MB at start)"
                    "  (target %.1f)\n",
                    which, m.bytes, m.lines, static_cast<double>(m.peakKb) / 1024.0, m.peakKb * 1024.0 / file,
                    (m.peakKb - m.baseKb) * 1024.0 / file, static_cast<double>(m.baseKb) / 1024.0,
                    std::strcmp(which, "tiny") == 0 ? 4.0 : 1.5);
        std::printf("  %-10s resident after the load %8.1f MB = %4.2f x file (%4.2f x without the %0.1f MB at start)"
                    "  (target 1.2); after a line added %8.1f MB = %4.2f x\n",
                    which, static_cast<double>(m.residentKb) / 1024.0, m.residentKb * 1024.0 / file,
                    (m.residentKb - m.baseKb) * 1024.0 / file, static_cast<double>(m.baseKb) / 1024.0,
                    static_cast<double>(m.editedKb) / 1024.0, m.editedKb * 1024.0 / file);
    }
    benchmark::Shutdown();
    return 0;
}
