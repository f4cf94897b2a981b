// The value record's copies and readings.
#include "runtime/tdata.h"

#include <cmath>
#include <cstdio>
#include <limits>

namespace vantrel {

namespace {

// Copies, reads and consumes value records. A string lies either in sdata or behind source, so
// each text reading looks at source first. Copies share a stable source but join an unstable one
// into sdata, which leaves the unstable one with the record that already held it. useUp steps a
// record along its chain of further values.
bool shared(const std::shared_ptr<const TextSource>& s) { return s && s->stable(); }

}  // namespace

TData::TData(const TData& other)
    : kind(other.kind),
      idata(other.idata),
      sdata(other.source && !other.source->stable() ? other.source->joined() : other.sdata),
      source(shared(other.source) ? other.source : nullptr),
      rdata(other.rdata),
      pendingResult(other.pendingResult),
      next(other.next ? std::make_unique<TData>(*other.next) : nullptr) {}

TData& TData::operator=(const TData& other) {
    if (this != &other) {
        // The copy is complete before anything here changes, so a failed allocation leaves this
        // record as it was, and other may even sit in this record's own chain.
        TData copy(other);
        *this = std::move(copy);
    }
    return *this;
}

TData TData::str(std::string s) {
    TData d;
    d.kind = DataKind::Str;
    d.sdata = std::move(s);
    return d;
}

TData TData::text(std::shared_ptr<const TextSource> source) {
    TData d;
    d.kind = DataKind::Str;
    d.source = std::move(source);
    return d;
}

TData TData::integer(std::int32_t i) {
    TData d;
    d.kind = DataKind::Int;
    d.idata = i;
    return d;
}

TData TData::real(double r) {
    TData d;
    d.kind = DataKind::Real;
    d.rdata = r;
    return d;
}

std::string TData::toText() const {
    switch (kind) {
        case DataKind::Str: return source ? source->joined() : sdata;
        case DataKind::Int: return std::to_string(idata);
        case DataKind::Real: return realToText(rdata);
        default: return std::string();
    }
}

std::string TData::takeText() {
    if (kind != DataKind::Str) return toText();
    if (source) {
        std::string joined = source->joined();
        // The kind stays Str, so a second call gives an empty text and isNone still answers false.
        source.reset();
        return joined;
    }
    return std::move(sdata);
}

std::size_t TData::textSize() const {
    if (kind != DataKind::Str) return toText().size();
    return source ? source->size() : sdata.size();
}

bool TData::forEachChunk(const ChunkVisitor& f) const {
    if (kind == DataKind::Str && source) return source->forEachChunk(f);
    // An empty text makes no call to f and counts as success.
    if (kind == DataKind::Str) return sdata.empty() || f(sdata);
    const std::string t = toText();
    return t.empty() || f(t);
}

void TData::settle() {
    if (!source || source->stable()) return;
    sdata = source->joined();
    source.reset();
}

std::int32_t TData::toInt() const {
    switch (kind) {
        case DataKind::Int: return idata;
        case DataKind::Str: return parseInt(source ? source->joined() : sdata);
        case DataKind::Real: {
            if (!std::isfinite(rdata)) return 0;
            const double r = std::nearbyint(rdata);  // rounds half to even
            // The limits come before the cast, which is undefined for a value out of range: 3e9
            // gives 2147483647.
            if (r >= 2147483647.0) return std::numeric_limits<std::int32_t>::max();
            if (r <= -2147483648.0) return std::numeric_limits<std::int32_t>::min();
            return static_cast<std::int32_t>(r);
        }
        default: return 0;
    }
}

void TData::useUp() {
    if (next) {
        // Taking the next record out first keeps it alive while its fields move here; a chain 1,
        // 2, 3 becomes 2, 3, with the pendingResult of 2.
        std::unique_ptr<TData> rest = std::move(next);
        *this = std::move(*rest);
    } else {
        *this = TData{};
    }
}

TData TData::single() const {
    TData d;
    d.kind = kind;
    d.idata = idata;
    d.sdata = source && !source->stable() ? source->joined() : sdata;
    d.source = shared(source) ? source : nullptr;
    d.rdata = rdata;
    d.pendingResult = pendingResult;
    return d;
}

std::int32_t parseInt(const std::string& s) {
    std::size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
    std::uint32_t value = 0;  // wraps like a 32-bit register on overflow
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i)
        value = value * 10u + static_cast<std::uint32_t>(s[i] - '0');
    // Negating while unsigned avoids signed overflow: "-2147483648" passes through 2147483648 and
    // comes out as the smallest int32.
    if (negative) value = 0u - value;
    return static_cast<std::int32_t>(value);
}

std::string realToText(double r) {
    // The longest result, such as -1.23456789012345e-308, has 22 characters, so 40 are enough.
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.15g", r);
    return buf;
}

}  // namespace vantrel
