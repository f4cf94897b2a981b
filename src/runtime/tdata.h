// The value record that travels along every link, with its text and integer readings.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "text/text_source.h"

namespace vantrel {

class Event;

enum class DataKind : std::uint8_t { None = 0, Int = 1, Str = 2, Real = 7 };

// A value of one kind. Copying copies the string and the whole chain of further
// values, so every holder owns what it holds. A string value may instead be held by a text
// source: a stable one (an immutable text) is shared by copies, an unstable one (another
// element's live text) is copied into the copy's sdata, so only the value its getter returned
// ever refers to it, and that value is read at once.
struct TData {
    DataKind kind = DataKind::None;
    std::int32_t idata = 0;
    std::string sdata;                         // the string, unless source holds it
    std::shared_ptr<const TextSource> source;  // when set (kind Str), the string; sdata is then empty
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
    // A string value whose text is read from source.
    static TData text(std::shared_ptr<const TextSource> source);

    bool isNone() const { return kind == DataKind::None; }

    // As text: a string yields itself, an integer its decimal text, a real its text,
    // anything else the empty string.
    std::string toText() const;
    // As an integer: an integer yields itself, a string its parsed integer, a real its
    // rounded value, anything else 0.
    std::int32_t toInt() const;
    // The text, moved out of a string value (which is left empty) instead of copied; a value
    // held by a source is joined once.
    std::string takeText();

    // The size of the text, and the text in consecutive pieces (false when f stopped), both
    // without joining a source.
    std::size_t textSize() const;
    bool forEachChunk(const ChunkVisitor& f) const;
    // A string held by an unstable source becomes a plain string (its text joined once).
    void settle();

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
