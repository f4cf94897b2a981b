// Fuzzes the editor controller through the test window: random keys, characters, clicks, drags, wheel, scroll bars,
// sizes, focus and clipboard on a random text, its invariants checked after every step; at the end undo of
// everything must give back the loaded text, and redo of as many steps the edited one.
#include <algorithm>
#include <memory>

#include "editor/editor_controller.h"
#include "fuzz_input.h"
#include "platform/headless/headless_editor.h"
#include "platform/headless/headless_platform.h"
#include "shell/schema.h"

using namespace vantrel;
using editor::Pos;
using vantrel::fuzz::Fields;
using vantrel::fuzz::shown;
namespace vk = platform::vk;

namespace {

constexpr int kKeys[] = {vk::Back, vk::Tab, vk::Return, vk::Escape, vk::Prior,  vk::Next,   vk::End, vk::Home,
                         vk::Left, vk::Up,  vk::Right,  vk::Down,   vk::Insert, vk::Delete, 'A',     'C',
                         'X',      'V',     'Z',        'Y',        '0',        '1',        '5',     '9'};

class Run {
public:
    Run(const Fields& in, const std::string& text)
        : controller_(platform_, settingsFrom(in)), window_(platform::ControlSettings{}, controller_),
          completion_(settingsFrom(in).completion) {
        window_.columns = 1 + static_cast<int>(in.byte(0, 1) % 90);
        window_.rows = 1 + static_cast<int>(in.byte(0, 2) % 40);
        controller_.attach(window_);
        controller_.loadText(text);
        controller_.showAfterTextChange();
        loaded_ = editor::linesToText(editor::textToLines(text));
        FUZZ_CHECK(controller_.text() == loaded_);
        check();
    }

    // One step: byte 0 picks the report, the next three are its arguments.
    void step(unsigned op, unsigned a, unsigned b, unsigned c) {
        const int col = static_cast<int>(a % 120) - 20, row = static_cast<int>(b % 60) - 10;
        switch (op % 14) {
            case 0:
            case 1:
                controller_.charTyped(static_cast<unsigned char>(a));
                break;
            case 2:
            case 3:
                controller_.keyDown(kKeys[a % std::size(kKeys)], b % 8);
                break;
            case 4:
                controller_.keyDown(static_cast<int>(a), b % 8);
                break;
            case 5:
                controller_.mouseDown(col, row, c % 8, 1 + static_cast<int>(c / 8 % 2));
                break;
            case 6:
                controller_.mouseDrag(col, row);
                break;
            case 7:
                controller_.mouseUp();
                break;
            case 8:
                controller_.wheel((static_cast<int>(a) - 128) * 40);
                break;
            case 9:
                controller_.scroll(a % 2 == 0, static_cast<platform::ScrollAction>(b % 7),
                                   static_cast<int>(c) * 64 - 64);
                break;
            case 10:
                window_.resize(1 + static_cast<int>(a % 90), 1 + static_cast<int>(b % 40));
                break;
            case 11:
                window_.focused = a % 2;
                controller_.focusChanged(window_.focused);
                break;
            case 12:
                controller_.completionChosen(static_cast<int>(a % 10) - 1);
                break;
            default: {
                // What another program left on the clipboard, for the next paste.
                static const char* const kClips[] = {"", "word", "a\r\nb", "\r\n", "\tx\r\n\ty", "x\ry\nz"};
                platform_.clipboardText = kClips[a % std::size(kClips)];
                break;
            }
        }
        if (c % 4 == 0) paint();
        if (c % 16 == 1) checkWords();
        check();
    }

    // Redo goes as far as undo went: steps that the sequence itself undid stay undone.
    void undoAndRedoEverything() {
        const std::string edited = controller_.text();
        std::size_t undone = 0;
        for (; controller_.canUndo(); ++undone) {
            FUZZ_CHECK(undone < 100000);
            controller_.keyDown('Z', platform::kModCtrl);
            check();
        }
        if (controller_.text() != loaded_)
            std::fprintf(stderr, "after undo: %s\nloaded:     %s\n", shown(controller_.text()).c_str(),
                         shown(loaded_).c_str());
        FUZZ_CHECK(controller_.text() == loaded_);
        for (std::size_t i = 0; i < undone; ++i) {
            FUZZ_CHECK(controller_.canRedo());
            controller_.keyDown('Y', platform::kModCtrl);
            check();
        }
        if (controller_.text() != edited)
            std::fprintf(stderr, "after redo: %s\nedited:     %s\n", shown(controller_.text()).c_str(),
                         shown(edited).c_str());
        FUZZ_CHECK(controller_.text() == edited);
        checkWords();
    }

private:
    static editor::EditorSettings settingsFrom(const Fields& in) {
        editor::EditorSettings s = definitionMemoSettings();
        const unsigned options = in.byte(0, 0);
        s.autoIndent = !(options & 1);
        s.overwrite = options & 2;
        s.completion = !(options & 4);
        s.completionMinPrefix = 1 + static_cast<int>(options >> 3 & 3);
        return s;
    }

    // Caret and anchor stay inside the text, and the view inside the lines.
    void check() const {
        const editor::TextStore& store = controller_.store();
        for (Pos p : {controller_.caret(), controller_.anchor()}) {
            if (store.lineCount() == 0) {
                FUZZ_CHECK(p == Pos{});
                continue;
            }
            FUZZ_CHECK(p.line < store.lineCount());
            FUZZ_CHECK(p.col <= editor::cellWidth(store.line(p.line)));
        }
        FUZZ_CHECK(controller_.topLine() < std::max<std::size_t>(store.lineCount(), 1));
        FUZZ_CHECK(controller_.textLength() == controller_.text().size());
    }

    // Words counted so far are exactly those of the text, each with its number of occurrences.
    void checkWords() const {
        const editor::CompletionWords& words = controller_.words();
        if (words.stale() || !completion_) return;  // without completion the words of a load are never counted
        editor::CompletionWords fresh;
        fresh.markStale();
        fresh.build(controller_.store());
        FUZZ_CHECK(words.size() == fresh.size());
        for (const std::string& w : fresh.startingWith("", SIZE_MAX)) FUZZ_CHECK(words.occurrences(w) == fresh.occurrences(w));
    }

    // Every run lies on a visible row, from the left edge on, in the cells its text covers.
    void paint() {
        platform::headless::RecordingSurface s = window_.paint();
        for (const auto& r : s.runs) {
            FUZZ_CHECK(r.row >= 0 && r.row <= window_.rows);
            FUZZ_CHECK(r.col >= 0 && r.col <= window_.columns + 1);
            FUZZ_CHECK(!r.text.empty());
            FUZZ_CHECK(r.text.find('\t') == std::string::npos);
        }
    }

    platform::headless::HeadlessPlatform platform_;
    editor::EditorController controller_;
    platform::headless::HeadlessEditorWindow window_;
    bool completion_;
    std::string loaded_;
};

}  // namespace

// Field 0: options (byte 0 the settings, bytes 1 and 2 the window's columns and rows); field 1: the text loaded;
// field 2: the steps, four bytes each.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Fields in(data, size);
    const std::string text = in[1].substr(0, 4096);
    Run run(in, text);
    const std::string& steps = in[2];
    const std::size_t count = std::min<std::size_t>(steps.size() / 4, 400);
    for (std::size_t i = 0; i < count; ++i)
        run.step(in.byte(2, 4 * i), in.byte(2, 4 * i + 1), in.byte(2, 4 * i + 2), in.byte(2, 4 * i + 3));
    run.undoAndRedoEverything();
    return 0;
}
