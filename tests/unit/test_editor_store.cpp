// The text store: whole text to lines and back, TAB columns, and edits against a plain model.
#include <gtest/gtest.h>

#include <random>

#include "editor/text_store.h"

using namespace vantrel::editor;

namespace {

std::vector<std::string> storeLines(const TextStore& s) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < s.lineCount(); ++i) out.emplace_back(s.line(i));
    return out;
}

TEST(EditorStore, WholeTextToLinesAndBack) {
    using L = std::vector<std::string>;
    struct Case {
        std::string text;
        L lines;
        std::string joined;
    } cases[] = {
        {"A\r\nB", {"A", "B"}, "A\r\nB\r\n"},
        {"A\r\nB\r\n", {"A", "B"}, "A\r\nB\r\n"},
        {"A\r\n\r\nB", {"A", "", "B"}, "A\r\n\r\nB\r\n"},
        {"A\nB\n", {"A\nB\n"}, "A\nB\n\r\n"},  // lone LF stays in its line
        {"A\rB", {"A", "B"}, "A\r\nB\r\n"},
        {"A\r", {"A"}, "A\r\n"},
        {"\r\n", {""}, "\r\n"},
        {"\r\r", {"", ""}, "\r\n\r\n"},
        {"\n\r", {"\n"}, "\n\r\n"},
        {"", {}, ""},
        {std::string("A\r\n\0B\r\nC", 8), {"A"}, "A\r\n"},             // NUL at a line start ends the text
        {std::string("A\0x\r\nB", 6), {"A", "B"}, "A\r\nB\r\n"},        // NUL inside a line ends the line
        {std::string("\0A", 2), {}, ""},
        {std::string("A\0\0\rB\0", 6), {"A", "B"}, "A\r\nB\r\n"},
        {"\tK = V\xe9\r\n", {"\tK = V\xe9"}, "\tK = V\xe9\r\n"},      // TABs and 8-bit bytes kept
    };
    for (const auto& c : cases) {
        TextStore s;
        s.load(c.text);
        EXPECT_EQ(storeLines(s), c.lines) << testing::PrintToString(c.text);
        EXPECT_EQ(s.join(), c.joined) << testing::PrintToString(c.text);
        EXPECT_EQ(textToLines(c.text), c.lines);
        EXPECT_EQ(linesToText(c.lines), c.joined);
    }
}

TEST(EditorStore, TabColumnsEveryEightCells) {
    EXPECT_EQ(expandTabs("\tx"), "        x");
    EXPECT_EQ(expandTabs("abc\td\t"), "abc     d       ");
    EXPECT_EQ(cellOfByte("\tx", 1), 8u);
    EXPECT_EQ(cellOfByte("ab\t\tx", 4), 16u);
    EXPECT_EQ(cellWidth("1234567\t"), 8u);
    EXPECT_EQ(byteOfCell("\tx", 0), 0u);
    EXPECT_EQ(byteOfCell("\tx", 7), 0u);  // inside the TAB
    EXPECT_EQ(byteOfCell("\tx", 8), 1u);
    EXPECT_EQ(byteOfCell("\tx", 20), 2u);
    EXPECT_EQ(byteOfCell("plain", 3), 3u);
}

TEST(EditorStore, EditedLinesApartUntouchedLinesKeepTheirTabs) {
    TextStore s;
    s.load("\ta\r\n\tb\r\n\tc\r\n");
    s.setLine(1, expandTabs(s.line(1)) + "!");
    EXPECT_EQ(s.join(), "\ta\r\n        b!\r\n\tc\r\n");
    EXPECT_TRUE(s.isLoaded(0));
    EXPECT_FALSE(s.isLoaded(1));
    auto key = s.lineKey(1);
    s.setLine(1, "x");
    EXPECT_NE(s.lineKey(1), key);
}

// One reproducible random run of inserts, deletes and rewrites checked against a vector of
// strings: the gap buffer, the records apart and their reuse must always agree with it.
TEST(EditorStore, RandomEditsAgreeWithPlainModel) {
    std::string text;
    for (int i = 0; i < 200; ++i) text += "\tline " + std::to_string(i) + (i % 7 ? "\r\n" : "\r");
    TextStore s;
    s.load(text);
    std::vector<std::string> model = textToLines(text);
    std::mt19937 rng(12345);
    for (int step = 0; step < 3000; ++step) {
        std::size_t n = model.size();
        std::size_t first = n ? rng() % (n + 1) : 0;
        std::size_t count = first < n ? rng() % std::min<std::size_t>(4, n - first + 1) : 0;
        std::vector<std::string> repl(rng() % 4);
        for (auto& r : repl) r = "r" + std::to_string(rng() % 1000);
        s.replaceLines(first, count, repl);
        model.erase(model.begin() + static_cast<long>(first), model.begin() + static_cast<long>(first + count));
        model.insert(model.begin() + static_cast<long>(first), repl.begin(), repl.end());
        ASSERT_EQ(s.lineCount(), model.size()) << "step " << step;
        if (step % 100 == 0) {
            ASSERT_EQ(storeLines(s), model) << "step " << step;
        }
    }
    EXPECT_EQ(s.join(), linesToText(model));
}

TEST(EditorStore, LongLineBeyondTheRecordLimitIsKeptApart) {
    std::string big(9u << 20, 'x');  // longer than a packed record can describe
    TextStore s;
    s.load("a\r\n" + big + "\r\nb");
    ASSERT_EQ(s.lineCount(), 3u);
    EXPECT_EQ(s.line(1).size(), big.size());
    EXPECT_EQ(s.line(2), "b");
    EXPECT_EQ(s.widestLine(), big.size());
}

}  // namespace
