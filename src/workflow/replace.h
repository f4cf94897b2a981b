// The replacer: replaces every occurrence of a search text, with a per-match veto.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "shell/link.h"

namespace vantrel {

// Replaces every occurrence of search in text by replacement: exact bytes, left to right,
// without overlap, resuming directly after each inserted replacement. An empty text or an
// empty search finds nothing. veto, when given, is asked before each single replacement;
// true keeps that occurrence and the search resumes one character further on. One pass
// over the text, so a huge text with many matches costs its size once.
std::string replaceAll(std::string_view text, std::string_view search, std::string_view replacement,
                       const std::function<bool()>& veto = {});

class THIReplace : public Element {
public:
    THIReplace(std::string name, std::string search, std::string replacement)
        : Element(std::move(name)), searchProperty_(std::move(search)), replacementProperty_(std::move(replacement)) {}

    // Reads text, search and replacement in this order, replaces, and fires onResult with
    // the result in every case.
    void doReplace(TData& v, std::uint16_t index);

    Event onResult;
    DataPoint text;         // unwired: the triggering value, used up
    DataPoint search;       // unwired: the search property
    DataPoint replacement;  // unwired: the replacement property
    DataPoint veto;         // asked per match; non-zero keeps that occurrence

private:
    std::string searchProperty_;
    std::string replacementProperty_;
};

}  // namespace vantrel
