// The value record's readings and the reading rule of inputs.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "text/byte_search.h"
#include "runtime/link.h"
#include "text/splice_text.h"
#include "runtime/tdata.h"
#include "text/text_source.h"
#include "workflow/hub.h"

using namespace vantrel;

namespace {

struct LiveScope {
    LiveScope() { Runtime::setLive(true); }
    ~LiveScope() { Runtime::setLive(false); }
};

TEST(TData, ReadingsAsTextAndInteger) {
    struct Case {
        TData value;
        std::string text;
        std::int32_t integer;
    } cases[] = {
        {TData::none(), "", 0},
        {TData::str("abc"), "abc", 0},
        {TData::str("42x"), "42x", 42},
        {TData::str("-7"), "-7", -7},
        {TData::str(""), "", 0},
        {TData::integer(-12), "-12", -12},
        {TData::real(1.5), "1.5", 2},
        {TData::real(2.5), "2.5", 2},  // rounds half to even
        {TData::real(3.0), "3", 3},
        {TData::real(-0.4), "-0.4", 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.value.toText(), c.text);
        EXPECT_EQ(c.value.toInt(), c.integer) << c.text;
    }
}

TEST(TData, CopiesOwnTheirChain) {
    TData a = TData::str("first");
    a.next = std::make_unique<TData>(TData::integer(2));
    TData b = a;
    a.next->idata = 99;
    ASSERT_TRUE(b.next);
    EXPECT_EQ(b.next->idata, 2);
    b.useUp();
    EXPECT_EQ(b.kind, DataKind::Int);
    EXPECT_EQ(b.idata, 2);
    b.useUp();
    EXPECT_TRUE(b.isNone());
}

TEST(ReadingRule, ConnectedPropertyTriggeringValueUsedUpAndChain) {
    LiveScope live;
    DataPoint connected, unconnected, second;
    connected.connect([](std::uint16_t) { return TData::str(""); });

    // Connected: the getter's answer, even when empty; the triggering value is untouched.
    TData v = TData::str("in");
    EXPECT_EQ(connected.readString(v, "prop"), "");
    EXPECT_EQ(v.toText(), "in");

    // Unconnected with a property: the property, value unchanged.
    EXPECT_EQ(unconnected.readString(v, "prop"), "prop");
    EXPECT_EQ(v.toText(), "in");

    // Unconnected, empty property: the value, used up, so the next input reads empty.
    EXPECT_EQ(unconnected.readString(v, ""), "in");
    EXPECT_TRUE(v.isNone());
    EXPECT_EQ(second.readString(v, ""), "");

    // A chain hands the next input the next value.
    TData chained = TData::integer(1);
    chained.next = std::make_unique<TData>(TData::str("two"));
    EXPECT_EQ(unconnected.readString(chained, ""), "1");
    EXPECT_EQ(second.readString(chained, ""), "two");
    EXPECT_EQ(second.readString(chained, ""), "");

    // Integers: the getter's value, or 0 unconnected.
    DataPoint number;
    number.connect([](std::uint16_t) { return TData::str("17"); });
    EXPECT_EQ(number.readInt(), 17);
    EXPECT_EQ(unconnected.readInt(), 0);
}

TEST(Runtime, InertFiresNothingAndReadsNone) {
    int calls = 0;
    Event e;
    e.connect([&](TData&, std::uint16_t) { ++calls; });
    DataPoint d;
    d.connect([](std::uint16_t) { return TData::str("x"); });
    TData v = TData::str("v");

    Runtime::setLive(false);
    e.fire(v);
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(d.read().isNone());
    EXPECT_EQ(d.readString(v, "prop"), "");  // connected: asks the getter, which yields none

    LiveScope live;
    e.fire(v);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(d.read().toText(), "x");
}

TEST(Hub, FiresInOrderEachWithItsOwnCopy) {
    LiveScope live;
    THIHub hub("Hub", 3);
    std::vector<std::string> seen;
    hub.out[0].connect([&](TData& v, std::uint16_t) {
        seen.push_back("1:" + v.toText());
        v = TData::str("changed");  // must not reach output 3
    });
    // output 2 unconnected: skipped
    hub.out[2].connect([&](TData& v, std::uint16_t i) { seen.push_back("3:" + v.toText() + ":" + std::to_string(i)); },
                       7);
    TData v = TData::str("p");
    hub.fanOut(v, 0);
    EXPECT_EQ(seen, (std::vector<std::string>{"1:p", "3:p:7"}));
    EXPECT_EQ(v.toText(), "p");
}

// A source over a string the test may change, as the editor's text is another element's live state.
class LiveText final : public TextSource {
public:
    explicit LiveText(const std::string& text) : text_(text) {}
    std::size_t size() const override { return text_.size(); }
    bool forEachChunk(const ChunkVisitor& f) const override {
        for (std::size_t at = 0; at < text_.size(); at += 3)  // small pieces, so joins are seen
            if (!f(std::string_view(text_).substr(at, 3))) return false;
        return true;
    }
    bool stable() const override { return false; }

private:
    const std::string& text_;
};

std::string piecesOf(const TData& d) {
    std::string seen;
    d.forEachChunk([&](std::string_view p) {
        seen += '[';
        seen += p;
        seen += ']';
        return true;
    });
    return seen;
}

TEST(TextSources, StableTextsAreSharedLiveTextsAreCopiedWhenKept) {
    TData blocks = TData::text(std::make_shared<BlockText>(std::vector<std::string>{"ab", "", "cd"}));
    EXPECT_EQ(blocks.kind, DataKind::Str);
    EXPECT_EQ(blocks.textSize(), 4u);
    EXPECT_EQ(piecesOf(blocks), "[ab][cd]");  // empty blocks are no pieces
    TData copy = blocks;
    EXPECT_EQ(copy.source, blocks.source);  // shared, not copied
    EXPECT_EQ(copy.single().source, blocks.source);
    EXPECT_EQ(copy.toText(), "abcd");
    EXPECT_EQ(copy.takeText(), "abcd");
    EXPECT_FALSE(copy.source);
    EXPECT_EQ(blocks.toText(), "abcd");

    std::string live = "Pistol.rte/";
    TData fromGetter = TData::text(std::make_shared<LiveText>(live));
    TData kept = fromGetter;
    TData keptSingle = fromGetter.single();
    live = "changed";
    for (const TData* k : {&kept, &keptSingle}) {
        EXPECT_FALSE(k->source);
        EXPECT_EQ(k->sdata, "Pistol.rte/");
    }
    EXPECT_EQ(fromGetter.toText(), "changed");  // the getter's own value reads the live text
    EXPECT_EQ(fromGetter.toInt(), 0);
    fromGetter.settle();
    live = "again";
    EXPECT_FALSE(fromGetter.source);
    EXPECT_EQ(fromGetter.sdata, "changed");

    // Plain values in pieces: a string as itself, a number as its text, nothing as no piece.
    EXPECT_EQ(piecesOf(TData::str("xy")), "[xy]");
    EXPECT_EQ(piecesOf(TData::integer(-3)), "[-3]");
    EXPECT_EQ(piecesOf(TData::str("")), "");
    EXPECT_EQ(TData::integer(-3).textSize(), 2u);
}

TEST(TextSources, ReadingsKeepOrSettleTheSource) {
    LiveScope live;
    std::string text = "ab\r\ncd\r\n";
    DataPoint editor;
    editor.connect([&](std::uint16_t) { return TData::text(std::make_shared<LiveText>(text)); });
    TData v = TData::str("click");

    // Walked once: the source as it comes, read in place; the triggering value stays.
    TData walked = editor.readText(v, "prop");
    ASSERT_TRUE(walked.source);
    EXPECT_EQ(piecesOf(walked), "[ab\r][\ncd][\r\n]");
    EXPECT_EQ(v.toText(), "click");
    // Kept: read() answers a value of its own.
    TData value = editor.read();
    EXPECT_FALSE(value.source);
    EXPECT_EQ(value.sdata, text);
    EXPECT_EQ(editor.readString(v, ""), text);

    // Unwired: the property, else the triggering value with its source moved out and used up.
    DataPoint unwired;
    EXPECT_EQ(unwired.readText(v, "prop").toText(), "prop");
    TData shared = TData::text(std::make_shared<BlockText>(std::vector<std::string>{"big"}));
    const TextSource* source = shared.source.get();
    shared.next = std::make_unique<TData>(TData::integer(7));
    TData got = unwired.readText(shared, "");
    EXPECT_EQ(got.source.get(), source);
    EXPECT_FALSE(got.next);
    EXPECT_EQ(shared.kind, DataKind::Int);  // used up: the chain's next value
    EXPECT_EQ(unwired.readText(shared, "").toText(), "7");
    EXPECT_EQ(unwired.readText(shared, "").toText(), "");
}

TEST(TextSources, BlockWriterKeepsWhatItWroteAndSizesBlocksToTheText) {
    BlockWriter small(10);
    small.append("hello");
    small.append("");
    std::vector<std::string> one = std::move(small).take();
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0], "hello");
    EXPECT_LT(one[0].capacity(), 100u);  // a small text gets no big block

    const std::string piece(1000, 'x');
    BlockWriter big(3 * BlockWriter::kBlock);
    for (std::size_t i = 0; i < 3 * BlockWriter::kBlock / 1000 + 1; ++i) big.append(piece);
    const std::size_t written = big.size();
    std::vector<std::string> blocks = std::move(big).take();
    std::size_t total = 0;
    for (const std::string& b : blocks) {
        EXPECT_LE(b.capacity(), BlockWriter::kBlock);
        total += b.size();
    }
    EXPECT_EQ(total, written);
    EXPECT_EQ(blocks.size(), 4u);  // three full blocks and what the text grew beyond the expected size
    EXPECT_EQ(BlockText(std::move(blocks)).joined(), std::string(written, 'x'));
}

// The spliced text: which appends are referred to and which copied, inserts kept once, and the owner held
// only when something refers to the kept bytes.
TEST(TextSources, SpliceWriterRefersToLongKeptRunsAndCopiesTheRest) {
    const std::string longRun(100, 'k');
    auto buffer = std::make_shared<const std::string>(longRun + "short" + longRun);
    const std::string_view kept(*buffer);
    const std::string outside = longRun;  // as long, but not in the kept bytes
    struct Case {
        const char* what;
        std::vector<std::string_view> appends;  // "#" stands for the insert
        bool holdsOwner;
        std::size_t runs;  // records of the result
    };
    const Case cases[] = {
        {"one long kept run", {kept.substr(0, 100)}, true, 1},
        {"consecutive kept runs join", {kept.substr(0, 60), kept.substr(60, 50)}, true, 1},
        {"a long run, then inserts", {kept.substr(0, 100), "#", "#", kept.substr(105, 100)}, true, 2},
        {"a short kept run is copied", {kept.substr(100, 5)}, false, 1},
        {"bytes from elsewhere are copied", {outside, "#", "x"}, false, 1},
        {"an insert first", {"#", kept.substr(0, 100)}, true, 2},
        {"nothing", {}, false, 0},
    };
    for (const Case& c : cases) {
        SpliceWriter out({buffer, kept});
        std::string expected;
        for (std::string_view a : c.appends) {
            if (a == "#") {
                out.appendInsert("INS");
                expected += "INS";
            } else {
                out.append(a);
                expected += a;
            }
        }
        EXPECT_EQ(out.size(), expected.size()) << c.what;
        const long before = buffer.use_count();
        std::shared_ptr<const SpliceText> text = std::move(out).take();
        EXPECT_EQ(text->joined(), expected) << c.what;
        EXPECT_EQ(text->size(), expected.size()) << c.what;
        EXPECT_EQ(buffer.use_count() > 1, c.holdsOwner) << c.what << " (use count " << before << ")";
        std::size_t pieces = 0;
        text->forEachChunk([&](std::string_view) { return ++pieces, true; });
        const std::size_t inserts = static_cast<std::size_t>(std::count(c.appends.begin(), c.appends.end(), "#"));
        EXPECT_LE(pieces, c.runs + inserts) << c.what;
    }
}

TEST(FindBytes, AgreesWithTheStandardSearchAtEveryPlace) {
    std::mt19937 random(7);
    for (int round = 0; round < 300; ++round) {
        std::string text(random() % 80, 'a');
        for (char& c : text) c = "ab\0\xff"[random() % 4];
        for (std::size_t m = 0; m <= 5; ++m) {
            std::string needle(m, 'a');
            for (char& c : needle) c = "ab\0\xff"[random() % 4];
            for (std::size_t from = 0; from <= text.size() + 1; ++from)
                ASSERT_EQ(findBytes(text, needle, from), std::string_view(text).find(needle, from))
                    << round << " " << m << " " << from;
        }
    }
}

}  // namespace

// The control bytes of a text counted eight at a time agree with the rule byte by byte, wherever the bytes
// stand in a word and whatever stands beside them (a NUL or 0x7F next to TABs and 8-bit bytes).
TEST(ControlBytes, CountedAsTheRuleSaysAtEveryPlace) {
    auto rule = [](std::string_view t, std::size_t& nuls, std::size_t& control) {
        for (unsigned char c : t) {
            nuls += c == 0;
            control += (c < 0x20 && c != '\t' && c != '\r' && c != '\n') || c == 0x7F;
        }
    };
    const std::string odd = {'\0', '\x01', '\x1f', '\x7f', '\t', '\n', '\r', ' ', '\x80', '\xff', '\x9f', 'a'};
    std::uint32_t r = 7;
    for (int round = 0; round < 2000; ++round) {
        std::string t(1 + round % 40, 'x');
        for (char& c : t) {
            r = r * 1103515245u + 12345u;
            c = (r >> 16) % 3 ? odd[(r >> 8) % odd.size()] : static_cast<char>(r >> 24);
        }
        std::size_t n1 = 0, c1 = 0, n2 = 0, c2 = 0;
        countControlBytes(t, n1, c1);
        rule(t, n2, c2);
        ASSERT_EQ(n1, n2) << round;
        ASSERT_EQ(c1, c2) << round;
    }
}

// A byte counted sixteen at a time, over runs long enough that its counters are emptied on the way.
TEST(CountByte, AgreesWithCountingOneByOne) {
    std::uint32_t r = 11;
    for (std::size_t size : {0u, 1u, 15u, 16u, 17u, 4079u, 4080u, 4081u, 9000u, 70000u}) {
        std::string t(size, 'a');
        for (char& c : t) {
            r = r * 1103515245u + 12345u;
            c = (r >> 16) % 4 ? '\n' : static_cast<char>(r >> 24);
        }
        ASSERT_EQ(countByte(t, '\n'), static_cast<std::size_t>(std::count(t.begin(), t.end(), '\n'))) << size;
        ASSERT_EQ(countByte(std::string(size, '\n'), '\n'), size) << size;
    }
}
