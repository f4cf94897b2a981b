// The link runtime: events, data points, the reading rule of inputs and the inert/live switch.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "runtime/tdata.h"

namespace vantrel {

// Whether links carry anything. Inert while the schema is built and again from the close
// request on: firing an event does nothing and every data read yields a value of kind none.
class Runtime {
public:
    static bool live() { return live_; }
    static void setLive(bool on) { live_ = on; }
    // How many event firings have reached a work point since the process started.
    static std::uint64_t delivered() { return delivered_; }
    static void countDelivery() { ++delivered_; }

private:
    static inline bool live_ = false;
    static inline std::uint64_t delivered_ = 0;
};

// A work point: called with a value (which it may use up) and the link's index.
using WorkPoint = std::function<void(TData&, std::uint16_t)>;
// A value getter: answers the current value; gets the link's index.
using ValueGetter = std::function<TData(std::uint16_t)>;

// An outgoing event link. Empty until the schema connects it, then never changed.
class Event {
public:
    void connect(WorkPoint target, std::uint16_t index = 0) {
        target_ = std::move(target);
        index_ = index;
    }
    bool connected() const { return static_cast<bool>(target_); }

    // Hands the target its own copy of the value; nothing happens while inert or unconnected.
    void fire(const TData& value) const {
        if (!Runtime::live() || !target_) return;
        TData copy(value);
        deliver(copy);
    }
    // Hands the target the value itself: for a value its owner is done with, such as a result
    // fired as a work point's last step, so that a 100 MB text is not copied on the way.
    void fire(TData&& value) const {
        if (!Runtime::live() || !target_) return;
        deliver(value);
    }
    void fire() const { fire(TData::none()); }

private:
    void deliver(TData& value) const {
        Runtime::countDelivery();
        target_(value, index_);
    }

    WorkPoint target_;
    std::uint16_t index_ = 0;
};

// An input an element reads while it works, joined to another element's value getter.
class DataPoint {
public:
    void connect(ValueGetter source, std::uint16_t index = 0) {
        source_ = std::move(source);
        index_ = index;
    }
    bool connected() const { return static_cast<bool>(source_); }

    // The connected getter's current value; kind none while inert or unconnected. A text held by
    // another element's live state comes joined, so the value may be kept.
    TData read() const {
        TData d = readInPlace();
        d.settle();
        return d;
    }

    // The reading rule of a string input, with v the value that came with the call and
    // property the element's own value for this input.
    std::string readString(TData& v, const std::string& property) const {
        if (connected()) return read().takeText();
        if (!property.empty()) return property;
        if (v.isNone()) return std::string();
        std::string text = v.takeText();
        v.useUp();
        return text;
    }

    // The same rule for a text that is to be walked once, not kept: the value as it comes, its text
    // possibly still held by a source (read it in pieces or as text before anything else runs; a
    // copy of it holds its own text). v is used up as by readString.
    TData readText(TData& v, const std::string& property) const {
        if (connected()) {
            TData d = readInPlace();
            return textOnly(d);
        }
        if (!property.empty()) return TData::str(property);
        if (v.isNone()) return TData::str(std::string());
        TData text = textOnly(v);
        v.useUp();
        return text;
    }

    // An integer input: the connected getter's value as an integer, or 0 when unconnected.
    std::int32_t readInt() const { return connected() ? read().toInt() : 0; }

private:
    // The text of d as a string value of its own, moved out of d when d is a string.
    static TData textOnly(TData& d) {
        if (d.kind != DataKind::Str) return TData::str(d.toText());
        TData text;
        text.kind = DataKind::Str;
        text.sdata = std::move(d.sdata);
        text.source = std::move(d.source);
        return text;
    }
    TData readInPlace() const {
        if (!Runtime::live() || !source_) return TData::none();
        return source_(index_);
    }

    ValueGetter source_;
    std::uint16_t index_ = 0;
};

// The common part of every element: its name, and the observer of creation and freeing
// that lets a test see the order in which the schema builds and frees its elements.
class Element {
public:
    using LifecycleObserver = std::function<void(const std::string& name, bool created)>;

    explicit Element(std::string name) : name_(std::move(name)) {
        if (observer()) observer()(name_, true);
    }
    virtual ~Element() {
        if (observer()) observer()(name_, false);
    }
    Element(const Element&) = delete;
    Element& operator=(const Element&) = delete;

    const std::string& name() const { return name_; }

    static LifecycleObserver& observer() {
        static LifecycleObserver o;
        return o;
    }

private:
    std::string name_;
};

}  // namespace vantrel
