// The template rules of the formatter.
#include "workflow/format_str.h"

namespace vantrel {

namespace {

// The working text is a row of pieces. A piece is searchable text or a literal percent
// sign set aside from the template; placeholders are matched inside one piece only, so an
// inserted value's edges stay edges.
struct Piece {
    std::string text;
    bool percent = false;
};

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The mask cut at each "%%", which stands for one literal percent sign that no placeholder can take.
std::vector<Piece> cutAtDoublePercents(const std::string& mask) {
    std::vector<Piece> pieces;
    std::string run;
    for (std::size_t i = 0; i < mask.size(); ++i) {
        if (mask[i] == '%' && i + 1 < mask.size() && mask[i + 1] == '%') {
            if (!run.empty()) pieces.push_back({std::move(run), false});
            run.clear();
            pieces.push_back({std::string(), true});
            ++i;
        } else {
            run += mask[i];
        }
    }
    if (!run.empty()) pieces.push_back({std::move(run), false});
    return pieces;
}

// Each `placeholder` in the text pieces becomes a piece of its own holding `value`; one followed by a
// digit is the start of a longer number and stays. A value put in is never searched again.
std::vector<Piece> putIn(std::vector<Piece>& pieces, const std::string& placeholder, const std::string& value) {
    std::vector<Piece> next;
    next.reserve(pieces.size());
    for (Piece& p : pieces) {
        if (p.percent || p.text.find(placeholder) == std::string::npos) {
            next.push_back(std::move(p));
            continue;
        }
        std::string run;
        std::size_t from = 0;
        for (;;) {
            std::size_t at = p.text.find(placeholder, from);
            if (at == std::string::npos) break;
            const std::size_t end = at + placeholder.size();
            if (end < p.text.size() && isDigit(p.text[end])) {
                run.append(p.text, from, end - from);
                from = end;
                continue;
            }
            run.append(p.text, from, at - from);
            if (!run.empty()) next.push_back({std::move(run), false});
            run.clear();
            next.push_back({value, false});
            from = end;
        }
        run.append(p.text, from, std::string::npos);
        if (!run.empty()) next.push_back({std::move(run), false});
    }
    return next;
}

std::string joined(const std::vector<Piece>& pieces) {
    std::size_t total = 0;
    for (const Piece& p : pieces) total += p.percent ? 1 : p.text.size();
    std::string out;
    out.reserve(total);
    for (const Piece& p : pieces) {
        if (p.percent)
            out += '%';
        else
            out += p.text;
    }
    return out;
}

}  // namespace

std::string formatTemplate(const std::string& mask, const std::vector<std::string>& inputs) {
    std::vector<Piece> pieces = cutAtDoublePercents(mask);
    for (std::size_t n = 1; n <= inputs.size(); ++n) {
        std::string placeholder = "%";  // appended, not "%" + s: GCC 12 misreads that as an overlapping copy
        placeholder += std::to_string(n);
        pieces = putIn(pieces, placeholder, inputs[n - 1]);
    }
    return joined(pieces);
}

void THIFormatStr::doString(TData& v, std::uint16_t) {
    std::vector<std::string> values;
    values.reserve(in.size());
    for (const DataPoint& d : in) values.push_back(d.readString(v, std::string()));
    onFString.fire(TData::str(formatTemplate(mask_, values)));
}

}  // namespace vantrel
