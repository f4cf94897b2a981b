// Fuzzes the formatter's template rules against a character-by-character reference.
#include <map>
#include <string>

#include "fuzz_input.h"
#include "workflow/format_str.h"

using vantrel::fuzz::Fields;

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Every character carries the stretch it belongs to: a run of template text, a literal percent
// set aside from "%%", or one inserted value. A placeholder and the digit that would extend it
// count only inside one stretch, which is what keeps an inserted value's edges edges.
struct Cell {
    char c;
    int stretch;
};

std::string reference(const std::string& mask, const std::vector<std::string>& inputs) {
    int next = 0;
    std::vector<Cell> w;
    int run = next++;
    for (std::size_t i = 0; i < mask.size(); ++i) {
        if (mask[i] == '%' && i + 1 < mask.size() && mask[i + 1] == '%') {
            w.push_back({'%', -1});  // a literal: never the start of a placeholder
            run = next++;
            ++i;
        } else {
            w.push_back({mask[i], run});
        }
    }
    for (std::size_t n = 1; n <= inputs.size(); ++n) {
        const std::string ph = "%" + std::to_string(n);
        std::vector<Cell> out;
        std::map<int, int> renamed;  // the rest of a template stretch that a value cut in two
        auto stretchOf = [&](int s) {
            auto it = renamed.find(s);
            return it == renamed.end() ? s : it->second;
        };
        std::size_t i = 0;
        while (i < w.size()) {
            const int s = w[i].stretch;
            bool match = s >= 0 && i + ph.size() <= w.size();
            for (std::size_t k = 0; match && k < ph.size(); ++k) match = w[i + k].c == ph[k] && w[i + k].stretch == s;
            const std::size_t after = i + ph.size();
            if (match && after < w.size() && w[after].stretch == s && isDigit(w[after].c)) match = false;
            if (!match) {
                out.push_back({w[i].c, stretchOf(s)});
                ++i;
                continue;
            }
            const int value = next++;
            for (char c : inputs[n - 1]) out.push_back({c, value});
            renamed[s] = next++;
            i = after;
        }
        w = std::move(out);
    }
    std::string result;
    for (const Cell& c : w) result += c.c;
    return result;
}

std::string collapsedPercents(const std::string& mask) {
    std::string out;
    for (std::size_t i = 0; i < mask.size(); ++i) {
        out += mask[i];
        if (mask[i] == '%' && i + 1 < mask.size() && mask[i + 1] == '%') ++i;
    }
    return out;
}

}  // namespace

// Field 0: byte 0 gives the number of inputs (0 to 12, so that two-digit placeholders occur).
// Field 1: the template. Fields 2 on: the inputs' texts, empty where missing.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Fields in(data, size);
    const std::size_t count = in.byte(0, 0) % 13;
    const std::string& mask = in[1];
    std::vector<std::string> inputs;
    for (std::size_t n = 0; n < count; ++n) inputs.push_back(in[2 + n]);

    const std::string out = vantrel::formatTemplate(mask, inputs);
    if (mask.find('%') == std::string::npos) FUZZ_CHECK(out == mask);
    if (inputs.empty()) FUZZ_CHECK(out == collapsedPercents(mask));
    FUZZ_CHECK(out == reference(mask, inputs));
    return 0;
}
