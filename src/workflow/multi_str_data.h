// The splitter: cuts parts off the right-hand end of a text at a delimiter.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/link.h"

namespace vantrel {

// Cuts the last part off working: everything after the rightmost delimiter that is not
// the first character, working keeping what stands before it; without such a delimiter
// the part is the whole of working, which becomes empty.
std::string cutFromRight(std::string& working, const std::string& delimiter);

class THIMultiStrData : public Element {
public:
    THIMultiStrData(std::string name, std::string delimiter, int outputs)
        : Element(std::move(name)),
          out(static_cast<std::size_t>(outputs < 0 ? 0 : outputs)),
          delimiter_(std::move(delimiter)) {}

    // Cuts one part per output from the right-hand end and fires that output with it at
    // once, before the next part is cut.
    void doSplit(TData& v, std::uint16_t index);

    std::vector<Event> out;  // out[0] is output 1, the rightmost part
    DataPoint text;          // unwired: the triggering value

private:
    std::string delimiter_;
};

}  // namespace vantrel
