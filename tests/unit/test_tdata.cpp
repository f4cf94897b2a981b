// The value record's readings and the reading rule of inputs.
#include <gtest/gtest.h>

#include "shell/link.h"
#include "shell/tdata.h"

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

}  // namespace
