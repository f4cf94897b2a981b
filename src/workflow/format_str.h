// The formatter: fills a template's numbered placeholders from its inputs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/link.h"

namespace vantrel {

// Builds the output of a template with inputs.size() numbered inputs (inputs[0] is input 1):
// "%%" in the template is one literal percent sign, set aside before any placeholder is
// looked at; then for n = 1..N in turn every "%n" not directly followed by a further digit
// becomes the text of input n. A value is not searched in the pass that inserted it but is
// searched by the later passes; a placeholder never reaches across the edge of an inserted
// value, and a placeholder above N stays as written. Pure, so a fuzz target can call it.
std::string formatTemplate(const std::string& mask, const std::vector<std::string>& inputs);

class THIFormatStr : public Element {
public:
    THIFormatStr(std::string name, std::string mask, int inputs)
        : Element(std::move(name)), in(static_cast<std::size_t>(inputs < 0 ? 0 : inputs)), mask_(std::move(mask)) {}

    // Reads inputs 1..N in order (unwired ones take the triggering value and use it up),
    // formats, and fires onFString with the output.
    void doString(TData& v, std::uint16_t index);

    Event onFString;
    std::vector<DataPoint> in;  // in[0] is input 1

private:
    std::string mask_;
};

}  // namespace vantrel
