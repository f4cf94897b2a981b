// The replacer: replaces every occurrence of a search text, with a per-match veto.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "runtime/link.h"
#include "text/text_source.h"

namespace vantrel {

// The replace rules over a text that comes in pieces, in one pass: every occurrence of search is
// replaced by replacement, exact bytes, left to right, without overlap, resuming directly after each
// inserted replacement; an occurrence may span pieces. An empty search finds nothing. veto, when
// given, is asked before each single replacement; true keeps that occurrence and the search resumes
// one character further on. Fewer than search.size() bytes are held back between pieces. search and
// replacement are not copied: they must outlive the replacer. What the text keeps goes to out as
// slices of the pieces fed, each replacement as out's insert.
class PieceReplacer {
public:
    PieceReplacer(std::string_view search, std::string_view replacement, std::function<bool()> veto,
                  TextSink& out)
        : search_(search), replacement_(replacement), veto_(std::move(veto)), out_(out) {}

    void feed(std::string_view piece);
    // The held-back bytes go out as they are: no occurrence can end in them any more.
    void finish();

private:
    bool vetoed() const { return veto_ && veto_(); }
    // Settles the occurrences that begin in the held-back bytes; returns where the search resumes in
    // piece, or npos when piece is used up without settling them.
    std::size_t settleHeld(std::string_view piece);

    std::string_view search_, replacement_;
    std::function<bool()> veto_;
    TextSink& out_;
    std::string held_;   // the last bytes fed that may begin an occurrence
    std::string joint_;  // held_ and the start of the next piece
};

// The rules on a whole text, for small texts: the result as one string.
std::string replaceAll(std::string_view text, std::string_view search, std::string_view replacement,
                       const std::function<bool()>& veto = {});

class THIReplace : public Element {
public:
    THIReplace(std::string name, std::string search, std::string replacement)
        : Element(std::move(name)), searchProperty_(std::move(search)), replacementProperty_(std::move(replacement)) {}

    // Reads text, search and replacement in this order, replaces, and fires onResult with the result
    // in every case, as its last step: nothing of the text it read is held while the result's chain
    // runs. A text held by a source (the editor's) is read in place. When the source keeps bytes
    // that stay (the editor's loaded text), the result refers to its unchanged runs there instead of
    // copying them; otherwise a big result travels as blocks. Copies of the value share either.
    void doReplace(TData& v, std::uint16_t index);

    Event onResult;
    DataPoint text;         // unwired: the triggering value, used up
    DataPoint search;       // unwired: the search property
    DataPoint replacement;  // unwired: the replacement property
    DataPoint veto;         // asked per match; non-zero keeps that occurrence
    // Set by whoever wires a veto whose getter changes no text (it answers from what it was told
    // beforehand): the text is then read in place, as without a veto.
    bool vetoLeavesTextAlone = false;

private:
    TData rewrite(TData& v);

    std::string searchProperty_;
    std::string replacementProperty_;
};

}  // namespace vantrel
