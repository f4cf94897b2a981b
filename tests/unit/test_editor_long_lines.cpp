// What one key reads of a long line: counted, so that a key costs the place it touches, not the line.
#include <gtest/gtest.h>

#include <string>

#include "memo_fixture.h"
#include "text/tab_cells.h"

using namespace vantrel;
using namespace platform::vk;

namespace {

struct LongLine : testing_support::MemoTest {
    editor::EditorController& c() { return memo.controller(); }

    // Loads one line of `bytes` or more of a repeated definition line (a TAB every 29 bytes) and puts the caret at
    // a place the way a user does: Ctrl+Home, the view scrolled to the middle and its first column clicked, End.
    void loadAndPlace(std::size_t bytes, const std::string& place, bool counted) {
        std::string line;
        line.reserve(bytes + 64);
        while (line.size() < bytes) line += "\tFilePath = Pistol.rte/a.png ";
        loadBytes(line + "\r\n");
        if (counted) w->runIdle();
        if (place == "start") w->press(Home, platform::kModCtrl);
        if (place == "middle") {
            c().scroll(false, platform::ScrollAction::Track, static_cast<int>(bytes / 2));
            w->click(3, 0);
        }
        if (place == "end") w->press(End);
        w->paint();
    }

    // The most cells of the line that one of the keys (each painted) had handed out.
    std::uint64_t mostReadByAKey(const std::string& keys) {
        std::uint64_t most = 0;
        for (char k : keys) {
            const std::uint64_t before = c().store().cellsHandedOut();
            w->type(std::string(1, k));
            w->paint();
            most = std::max(most, c().store().cellsHandedOut() - before);
        }
        return most;
    }
};

// A growing word typed at the start, in the middle and at the end of a long line, right after the load (its words
// still being counted) and once they are counted: the word being typed is found and followed around the caret.
// Every edge of a window of 256 * 4^k cells around the caret fell inside a word of this line (its pattern repeats
// every 32 cells), so the window grew to the whole line.
TEST_F(LongLine, AKeyReadsTheCellsAroundItsPlaceHoweverLongTheLine) {
    for (std::size_t bytes : {std::size_t{1} << 20, std::size_t{6} << 20})
        for (const char* place : {"start", "middle", "end"})
            for (bool counted : {false, true}) {
                loadAndPlace(bytes, place, counted);
                const std::size_t shown = vantrel::expandTabs(text()).size();
                EXPECT_LT(mostReadByAKey("Massabcdef"), 64u << 10) << bytes << " bytes, " << place << ", counted " << counted;
                w->press(Escape);
                EXPECT_EQ(text().size(), shown + 10) << "the line holds its cells and the ten letters";
                EXPECT_EQ(c().invariantFault(), "");
            }
}

}  // namespace
