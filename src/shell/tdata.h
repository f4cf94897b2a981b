// The value record that travels along every link, with its text and integer readings.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace vantrel {

class Event;

enum class DataKind : std::uint8_t { None = 0, Int = 1, Str = 2, Real = 7 };

// A value of one kind. Copying copies the string and the whole chain of further
// values, so every holder owns what it holds.
struct TData {
    DataKind kind = DataKind::None;
    std::int32_t idata = 0;
    std::string sdata;
    double rdata = 0.0;
    const Event* pendingResult = nullptr;  // the result event to fire as a work point's last step
    std::unique_ptr<TData> next;           // a chain of further values

    TData() = default;
    TData(const TData& other);
    TData& operator=(const TData& other);
    TData(TData&&) noexcept = default;
    TData& operator=(TData&&) noexcept = default;

    static TData none() { return TData{}; }
    static TData str(std::string s);
    static TData integer(std::int32_t i);
    static TData real(double r);

    bool isNone() const { return kind == DataKind::None; }

    // As text: a string yields itself, an integer its decimal text, a real its text,
    // anything else the empty string.
    std::string toText() const;
    // As an integer: an integer yields itself, a string its parsed integer, a real its
    // rounded value, anything else 0.
    std::int32_t toInt() const;
    // The text, moved out of a string value (which is left empty) instead of copied.
    std::string takeText();

    // The value has been consumed by a reading: it becomes its chained next value if it
    // has one, otherwise a value of kind none.
    void useUp();

    // The same value without any chain of further values.
    TData single() const;
};

// Parses a leading decimal integer ("  -12abc" gives -12); no digits give 0.
std::int32_t parseInt(const std::string& s);
// The text of a real: up to 15 significant digits, no trailing zeros ("1.5", "2").
std::string realToText(double r);

}  // namespace vantrel
