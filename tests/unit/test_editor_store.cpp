// The text store: whole text to lines and back, TAB columns, and edits against a plain model.
#include <gtest/gtest.h>

#include <memory>
#include <random>

#include "editor/text_store.h"

using namespace vantrel;
using namespace vantrel::editor;

namespace {

std::vector<std::string> storeLines(const TextStore& s) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < s.lineCount(); ++i) out.emplace_back(s.line(i));
    return out;
}

std::string chunked(const TextStore& s) {
    std::string out;
    s.forEachChunk([&](std::string_view piece) { out += piece; });
    return out;
}

// Each text: its own lines by the whole-text rule, the lines the editor shows (its own lines cut at
// every lone LF) and the joined text, which is what the whole-text rule gives back.
TEST(EditorStore, WholeTextToLinesAndBack) {
    using L = std::vector<std::string>;
    struct Case {
        std::string text;
        L own, shown;
        std::string joined;
    } cases[] = {
        {"A\r\nB", {"A", "B"}, {"A", "B"}, "A\r\nB\r\n"},
        {"A\r\nB\r\n", {"A", "B"}, {"A", "B"}, "A\r\nB\r\n"},
        {"A\r\n\r\nB", {"A", "", "B"}, {"A", "", "B"}, "A\r\n\r\nB\r\n"},
        {"A\nB\n", {"A\nB\n"}, {"A", "B", ""}, "A\nB\n\r\n"},  // a lone LF is an editor line of its own
        {"E\nF", {"E\nF"}, {"E", "F"}, "E\nF\r\n"},
        {"\tK = 1\n\t\tL = 2\n", {"\tK = 1\n\t\tL = 2\n"}, {"\tK = 1", "\t\tL = 2", ""}, "\tK = 1\n\t\tL = 2\n\r\n"},
        {"a\r\nb\nc\rd\n\r\ne", {"a", "b\nc", "d\n", "e"}, {"a", "b", "c", "d", "", "e"}, "a\r\nb\nc\r\nd\n\r\ne\r\n"},
        {"\n\n", {"\n\n"}, {"", "", ""}, "\n\n\r\n"},
        {"A\rB", {"A", "B"}, {"A", "B"}, "A\r\nB\r\n"},
        {"A\r", {"A"}, {"A"}, "A\r\n"},
        {"\r\n", {""}, {""}, "\r\n"},
        {"\r\r", {"", ""}, {"", ""}, "\r\n\r\n"},
        {"\n\r", {"\n"}, {"", ""}, "\n\r\n"},
        {"", {}, {}, ""},
        {std::string("A\r\n\0B\r\nC", 8), {"A"}, {"A"}, "A\r\n"},          // NUL at a line start ends the text
        {std::string("A\0x\r\nB", 6), {"A", "B"}, {"A", "B"}, "A\r\nB\r\n"},  // NUL inside a line ends the line
        {std::string("\0A", 2), {}, {}, ""},
        {std::string("A\0\0\rB\0", 6), {"A", "B"}, {"A", "B"}, "A\r\nB\r\n"},
        {std::string("A\nB\0C\nD\r\nE", 10), {"A\nB", "E"}, {"A", "B", "E"}, "A\nB\r\nE\r\n"},  // LFs after a NUL go too
        {std::string("A\n\0B\r\n", 6), {"A\n"}, {"A", ""}, "A\n\r\n"},  // a NUL after an LF is inside the line
        {"\tK = V\xe9\r\n", {"\tK = V\xe9"}, {"\tK = V\xe9"}, "\tK = V\xe9\r\n"},  // TABs and 8-bit bytes kept
    };
    for (const auto& c : cases) {
        TextStore s;
        s.load(c.text);
        EXPECT_EQ(storeLines(s), c.shown) << testing::PrintToString(c.text);
        EXPECT_EQ(s.join(), c.joined) << testing::PrintToString(c.text);
        EXPECT_EQ(chunked(s), c.joined) << testing::PrintToString(c.text);
        EXPECT_EQ(s.joinedSize(), c.joined.size()) << testing::PrintToString(c.text);
        EXPECT_EQ(textToLines(c.text), c.own);
        EXPECT_EQ(linesToText(c.own), c.joined);
    }
}

// A break keeps its kind through edits of the lines around it, and an edit rewrites only its line.
TEST(EditorStore, EditsKeepTheKindOfEachBreak) {
    TextStore s;
    s.load("\ta\n\tb\n\tc\r\n");
    EXPECT_TRUE(s.usesLf());
    s.setLine(1, "B");
    EXPECT_EQ(s.join(), "\ta\nB\n\tc\r\n");
    s.replaceLines(1, 1, {"x", "y"}, {false, true});
    EXPECT_EQ(s.join(), "\ta\nx\r\ny\n\tc\r\n");
    s.replaceLines(0, 3, {"z"});
    EXPECT_EQ(s.join(), "z\r\n\tc\r\n");
    EXPECT_FALSE(s.usesLf());
    s.setLfAfter(0, true);
    EXPECT_EQ(s.join(), "z\n\tc\r\n");
    EXPECT_EQ(chunked(s), s.join());
    EXPECT_TRUE(s.usesLf());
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

// The column functions work sixteen bytes at a time; against a cell-by-cell model they agree on lines of every
// length around the chunk edges, with TABs anywhere, and expanded from any starting column.
TEST(EditorStore, TabColumnsAgreeWithACellByCellModel) {
    std::mt19937 random(11);
    for (int round = 0; round < 2000; ++round) {
        std::string line(random() % 80, 'a');
        for (char& c : line) c = random() % 4 == 0 ? '\t' : static_cast<char>('a' + random() % 26);
        const std::size_t start = random() % 9;
        std::string model;  // the line expanded, its first byte at cell `start`
        std::vector<std::size_t> cellOf;  // of each byte, from cell 0
        std::size_t col = 0;
        for (char c : line) {
            cellOf.push_back(col);
            col = c == '\t' ? col + kTabWidth - col % kTabWidth : col + 1;
        }
        std::size_t at = start;
        for (char c : line) {
            const std::size_t next = c == '\t' ? at + kTabWidth - at % kTabWidth : at + 1;
            model.append(c == '\t' ? std::string(next - at, ' ') : std::string(1, c));
            at = next;
        }
        // Room behind the text, marked: writing the expansion touches none of it.
        std::string out(1000, '#');
        out.resize(0);
        out += "prefix";
        appendExpandedAt(out, line, start);
        ASSERT_EQ(out, "prefix" + model) << line << " from cell " << start;
        ASSERT_EQ(std::string(out.data() + out.size() + 1, 100), std::string(100, '#')) << line;
        ASSERT_EQ(cellWidth(line), col) << line;
        for (std::size_t b = 0; b < line.size(); ++b) ASSERT_EQ(cellOfByte(line, b), cellOf[b]) << line << " byte " << b;
        for (std::size_t c = 0; c < col + 3; ++c) {
            std::size_t want = line.size();
            for (std::size_t b = 0; b < line.size(); ++b)
                if (cellOf[b] <= c && c < (b + 1 < line.size() ? cellOf[b + 1] : col)) want = b;
            ASSERT_EQ(byteOfCell(line, c), want) << line << " cell " << c;
        }
    }
}

// A long text measured and expanded sixteen bytes at a time is the text expanded byte by byte, from any
// starting column.
TEST(EditorStore, ALongTextExpandedIsTheSameText) {
    std::mt19937 random(5);
    for (const int tabEvery : {1, 7, 5000000}) {
        std::string line(5u << 20, 'x');
        for (char& c : line) c = random() % static_cast<unsigned>(tabEvery) == 0 ? '\t' : 'x';
        for (std::size_t start : {0, 3}) {
            std::string expected = "p";
            for (char c : line) {
                const std::size_t col = expected.size() - 1 + start;
                if (c == '\t')
                    expected.append(kTabWidth - col % kTabWidth, ' ');
                else
                    expected += c;
            }
            std::string got = "p";
            appendExpandedAt(got, line, start);
            ASSERT_TRUE(got == expected) << "a TAB every " << tabEvery << ", from cell " << start;
            if (start == 0) {
                EXPECT_EQ(cellWidth(line), expected.size() - 1) << "a TAB every " << tabEvery;
            }
        }
    }
}

// The checkpoints of a long line and the pieces cut from it find every cell and byte as a walk from the line's
// start does, and a piece shows exactly its cells of the line's TAB-expanded form, wherever it is cut (inside a
// TAB included).
TEST(EditorStore, PiecesOfALongLineFindCellsThroughItsCheckpoints) {
    std::mt19937 random(3);
    std::string line(3 * CellMarks::kStep + 1234, 'x');
    for (char& c : line) c = random() % 9 == 0 ? '\t' : static_cast<char>('a' + random() % 26);
    const std::string shown = expandTabs(line);
    const auto marks = std::make_shared<const CellMarks>(1000, line, 0);
    ASSERT_EQ(marks->endCell(), shown.size());
    const Piece whole = makePiece(1000, line, 0, true, marks);
    ASSERT_EQ(whole.cells, shown.size());
    for (int k = 0; k < 300; ++k) {
        const std::size_t b = random() % (line.size() + 1), c = random() % (shown.size() + 1);
        ASSERT_EQ(marks->cellOf(line, b), cellOfByte(line, b)) << b;
        ASSERT_EQ(marks->byteAt(line, c), byteOfCell(line, c)) << c;
        // A piece from byte b on, with its cells counted from its own start.
        const Piece p = makePiece(1000 + b, std::string_view(line).substr(b), cellOfByte(line, b), true, marks);
        const PieceView v(p, std::string_view(line).substr(b));
        const std::size_t c0 = random() % (p.cells + 1), c1 = c0 + random() % (p.cells - c0 + 1);
        std::string got;
        v.appendCells(got, c0, c1);
        ASSERT_EQ(got, shown.substr(cellOfByte(line, b) + c0, c1 - c0)) << b << " " << c0 << " " << c1;
    }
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
        for (auto& r : repl) {
            r = std::to_string(rng() % 1000);
            r.insert(r.begin(), 'r');  // not "r" + s: GCC 12 misreads that as an overlapping copy
        }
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
    s.setLine(2, "c");
    EXPECT_EQ(chunked(s), s.join());
}

// The pieces handed out concatenate to join() whatever mix of loaded and edited lines the store
// holds; an untouched canonical text comes as one piece, the loaded buffer itself.
// A file's bytes as they were read become the store's buffer: a load holds the file once, not twice.
TEST(EditorStore, LoadOfAReadBufferKeepsItsBytesWhereTheyAre) {
    for (const std::string t : {"A\r\nB\r\n", "[Device]\n\tMass = 20\n", "A\rB"}) {
        vantrel::platform::ByteBuffer read = vantrel::platform::ByteBuffer::copyOf(t);
        const char* where = read.data();
        TextStore s;
        s.load(std::move(read));
        TextStore fromString;
        fromString.load(std::string(t));
        EXPECT_EQ(s.join(), fromString.join()) << t;
        ASSERT_EQ(s.lineCount(), fromString.lineCount()) << t;
        EXPECT_EQ(s.line(0).data(), where) << t << ": the first line is a slice of the read buffer itself";
    }
}

// Lone LFs inside the text's own lines do not keep it from being its own whole form (which lets an untouched
// text be handed back as its loaded bytes); a lone CR, a missing last break or a NUL do.
TEST(EditorStore, LoneLfsInsideLinesKeepATextItsOwnWholeForm) {
    const std::pair<std::string, bool> cases[] = {
        {"[Device]\n\tMass = 20\r\n", true}, {"A\xa6\nB(\r\n", true}, {"\n\r\n", true}, {"", true},
        {"A\rB\r\n", false}, {"A\r\nB", false}, {"A\n", false}, {std::string("A\0\r\n", 4), false},
    };
    for (const auto& [text, whole] : cases)
        EXPECT_EQ(cutIntoLines(text.data(), text.size(), [](std::size_t, std::size_t, bool) {}), whole)
            << testing::PrintToString(text);
}

TEST(EditorStore, ChunksConcatenateToTheJoinedText) {
    const std::string texts[] = {
        "",
        "A\r\nB\r\n",
        "A\r\nB",
        "A\rB\r\n\r\nC\n\r\n",
        std::string("x\0y\r\nz\r\n\0tail", 14),
        "\tone\r\n\ttwo\r\n\tthree\r\n\tfour\r\n",
    };
    for (const auto& t : texts) {
        TextStore s;
        s.load(t);
        EXPECT_EQ(chunked(s), s.join()) << testing::PrintToString(t);
        if (s.lineCount() > 1) {
            s.setLine(1, "edited");
            EXPECT_EQ(chunked(s), s.join()) << testing::PrintToString(t);
            s.replaceLines(0, 1, {"p", "q"});
            EXPECT_EQ(chunked(s), s.join()) << testing::PrintToString(t);
            s.replaceLines(s.lineCount() - 1, 1, {});
            EXPECT_EQ(chunked(s), s.join()) << testing::PrintToString(t);
        }
    }
    TextStore big;
    std::string text;
    for (int i = 0; i < 1000; ++i) text += "line " + std::to_string(i) + "\r\n";
    big.load(text);
    int pieces = 0;
    big.forEachChunk([&](std::string_view) { ++pieces; });
    EXPECT_EQ(pieces, 1);
    big.setLine(500, "x");
    pieces = 0;
    big.forEachChunk([&](std::string_view) { ++pieces; });
    EXPECT_LE(pieces, 4);  // the run before, the edited line and its break, the run after
    EXPECT_EQ(chunked(big), big.join());
}

}  // namespace

// The index's records: a large array grows where it lies, so a paste of many lines never holds it twice; its
// records survive every way of growing, from a small allocation to reserved address space and within it.
TEST(EditorStore, RecordArrayGrowsInPlaceOnceLarge) {
    RecordArray a;
    const std::size_t large = RecordArray::kLarge;
    for (std::uint64_t k = 0; k < large + 10; ++k) a.push_back(k * 3);  // past the small allocation
    const std::uint64_t* at = a.data();
    a.resize(3 * large);  // within the reservation
    const std::uint64_t more[] = {7, 8, 9};
    a.append(more, more + 3);
    EXPECT_EQ(a.data(), at);
    ASSERT_EQ(a.size(), 3 * large + 3);
    for (std::size_t k = 0; k < large + 10; ++k) ASSERT_EQ(a[k], k * 3) << k;
    for (std::size_t k = large + 10; k < 3 * large; ++k) ASSERT_EQ(a[k], 0u) << k;
    EXPECT_EQ(a[3 * large + 2], 9u);

    RecordArray b = std::move(a);  // moved, the records stay where they are
    EXPECT_EQ(b.data(), at);
    EXPECT_TRUE(a.empty());
    b.clear();
    b.push_back(5);
    EXPECT_EQ(b.data(), at);
    EXPECT_EQ(b[0], 5u);
}

// Until the first change that adds or takes out lines, the lines as loaded live in a compact index of their own,
// with the lines changed in place beside it; each answer about a line then is the one the index of records gives
// (a store whose records were made at once, by a line added and taken out again). Texts of many blocks of lines, with
// every kind of break, NULs, and lines too long for the compact code or for a record; then lines changed in place,
// more of them than are kept beside the compact index, and lines added.
void expectSameLines(const TextStore& compact, const TextStore& records) {
    ASSERT_EQ(compact.invariantFault(), "");
    ASSERT_EQ(records.invariantFault(), "");
    ASSERT_EQ(compact.lineCount(), records.lineCount());
    for (std::size_t i = 0; i < compact.lineCount(); ++i) {
        ASSERT_EQ(compact.isLoaded(i), records.isLoaded(i)) << i;
        std::string_view a, b;
        if (compact.isLoaded(i)) {
            ASSERT_TRUE(compact.sliceOf(i, a) && records.sliceOf(i, b)) << i;
            ASSERT_EQ(a.data() - compact.loadedBytes().data(), b.data() - records.loadedBytes().data()) << i;
            ASSERT_EQ(compact.lineKey(i), records.lineKey(i)) << i;
        }
        ASSERT_EQ(compact.line(i), records.line(i)) << i;
        ASSERT_EQ(compact.lfAfter(i), records.lfAfter(i)) << i;
        ASSERT_EQ(compact.isEdited(i), records.isEdited(i)) << i;
        ASSERT_EQ(compact.width(i), records.width(i)) << i;
    }
    EXPECT_EQ(compact.usesLf(), records.usesLf());
    EXPECT_EQ(compact.joinedSize(), records.joinedSize());
    EXPECT_EQ(compact.join(), records.join());
    EXPECT_EQ(chunked(compact), records.join());
}

TEST(EditorStore, CompactIndexOfALoadedTextAnswersAsItsRecordsDo) {
    std::mt19937 rng(25);
    std::vector<std::string> texts = {"", "a", "\r\n", "\n\n\r\r\n", std::string("x\0y\r\nz\0\0\0\0\0\n", 13)};
    const std::string pieces[] = {"a", "\t", "\r", "\n", "\r\n", std::string(1, '\0'), std::string(5, '\0'),
                                  std::string(8190, 'b'), std::string(8191, 'c'), std::string(70000, 'd')};
    for (int t = 0; t < 12; ++t) {
        std::string text;
        const std::size_t parts = t < 10 ? 400 : 20000;
        for (std::size_t k = 0; k < parts; ++k) text += pieces[rng() % (t < 10 ? std::size(pieces) : 6)];
        texts.push_back(text);
    }
    texts.push_back("a\r\n" + std::string(9u << 20, 'x') + "\r\nb\n");  // a line entry among plain lines
    for (const std::string& text : texts) {
        SCOPED_TRACE(text.size());
        TextStore compact, records;
        compact.load(text);
        records.load(text);
        TextStore::LineBlock none = records.exchange(0, 0, records.makeLines({"w"}, {}));
        TextStore::LineBlock added = records.exchange(0, 1, TextStore::LineBlock());
        records.dropLines(none);
        records.dropLines(added);
        expectSameLines(compact, records);
        // And both are the lines a cut of the text finds.
        std::size_t k = 0;
        cutIntoLines(text.data(), text.size(), [&](std::size_t start, std::size_t length, bool lf) {
            std::string_view a;
            ASSERT_TRUE(k < compact.lineCount() && compact.sliceOf(k, a)) << k;
            EXPECT_EQ(a.data() - compact.loadedBytes().data(), static_cast<std::ptrdiff_t>(start)) << k;
            EXPECT_EQ(a.size(), length) << k;
            EXPECT_EQ(compact.lfAfter(k++), lf);
        });
        EXPECT_EQ(k, compact.lineCount());
        const std::size_t n = compact.lineCount();
        if (n < 2) continue;
        // Changed in place: the same in both, then more than the compact index keeps beside it.
        for (std::size_t k = 0; k < std::min<std::size_t>(n, 1500); ++k) {
            const std::size_t i = (k * 7919) % n;
            std::string made(1, 'z');  // (appended: GCC 12 misreads "z" + s as an overlapping copy)
            made += std::to_string(k);
            for (TextStore* s : {&compact, &records}) {
                if (k % 3 == 2) {
                    s->setLfAfter(i, !s->lfAfter(i));
                } else {
                    s->setLine(i, made);
                    if (s->isEdited(i)) s->typeInto(i, 1, 'q');
                }
            }
            if (k % 100 == 0 || k == 5) expectSameLines(compact, records);
        }
        expectSameLines(compact, records);
        // Lines added: the records are made with what was changed.
        for (TextStore* s : {&compact, &records}) s->replaceLines(n / 2, 1, {"p", "q"});
        expectSameLines(compact, records);
    }
}
