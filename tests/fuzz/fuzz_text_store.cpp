// Fuzzes the text store: the whole-text conversions against their rule, and edits against a plain model.
#include <algorithm>
#include <cstdio>
#include <map>

#include "editor/text_store.h"
#include "fuzz_input.h"

using namespace vantrel;
using namespace vantrel::editor;
using vantrel::fuzz::Fields;

namespace {

// The cutting rule read straight off its description: a break is CR or CR LF; a NUL at a line
// start ends the text, a NUL inside a line ends that line's content.
std::vector<std::string> referenceLines(std::string_view t) {
    std::vector<std::string> lines;
    std::size_t i = 0;
    while (i < t.size()) {
        if (t[i] == '\0') break;
        std::size_t cr = t.find('\r', i);
        if (cr == std::string_view::npos) cr = t.size();
        std::string_view content = t.substr(i, cr - i);
        content = content.substr(0, content.find('\0'));
        lines.emplace_back(content);
        if (cr == t.size()) break;
        i = cr + 1;
        if (i < t.size() && t[i] == '\n') ++i;
    }
    return lines;
}

struct ShownLine {
    std::string text;
    bool lf;  // followed by a lone LF in the joined text
    bool operator==(const ShownLine&) const = default;
};

// The editor's lines: each line of the rule cut again at every lone LF it holds.
std::vector<ShownLine> referenceShown(std::string_view t) {
    std::vector<ShownLine> out;
    for (const std::string& own : referenceLines(t)) {
        std::size_t p = 0;
        for (std::size_t lf; (lf = own.find('\n', p)) != std::string::npos; p = lf + 1)
            out.push_back({own.substr(p, lf - p), true});
        out.push_back({own.substr(p), false});
    }
    return out;
}

std::string joinShown(const std::vector<ShownLine>& lines) {
    std::string out;
    for (const ShownLine& l : lines) out += l.text + (l.lf ? "\n" : "\r\n");
    return out;
}

void checkConversions(const std::string& text) {
    std::vector<std::string> lines = textToLines(text);
    FUZZ_CHECK(lines == referenceLines(text));

    std::vector<ShownLine> viaCut;
    const bool canonical = cutIntoLines(text.data(), text.size(), [&](std::size_t s, std::size_t n, bool lf) {
        FUZZ_CHECK(s <= text.size() && n <= text.size() - s);
        viaCut.push_back({text.substr(s, n), lf});
    });
    FUZZ_CHECK(viaCut == referenceShown(text));
    // Joined again, the editor's lines give exactly what the whole-text rule gives.
    FUZZ_CHECK(joinShown(viaCut) == linesToText(lines));

    // text -> lines -> text -> lines gives the same lines, and the whole text is then stable.
    const std::string whole = linesToText(lines);
    FUZZ_CHECK(textToLines(whole) == lines);
    FUZZ_CHECK(linesToText(textToLines(whole)) == whole);
    // Canonical means exactly that the text is its own whole form: the store may then hand
    // the loaded bytes back as they are.
    FUZZ_CHECK(canonical == (whole == text));
}

void checkColumns(std::string_view line) {
    if (line.size() > 256) return;  // the per-byte checks are quadratic
    const std::string shown = expandTabs(line);
    FUZZ_CHECK(shown.find('\t') == std::string::npos);
    FUZZ_CHECK(shown.size() == cellWidth(line));
    std::size_t previous = 0;
    for (std::size_t b = 0; b < line.size(); ++b) {
        const std::size_t cell = cellOfByte(line, b);
        FUZZ_CHECK(b == 0 || cell > previous);
        FUZZ_CHECK(byteOfCell(line, cell) == b);
        if (line[b] == '\t') {
            FUZZ_CHECK(cellOfByte(line, b + 1) % kTabWidth == 0);
            for (std::size_t c = cell; c < cellOfByte(line, b + 1); ++c) FUZZ_CHECK(byteOfCell(line, c) == b);
        }
        previous = cell;
    }
    FUZZ_CHECK(byteOfCell(line, shown.size()) == line.size());
}

struct ModelLine {
    std::string text;
    bool loaded;  // untouched since the load
    bool lf = false;
};

class Checked {
public:
    void load(const std::string& bytes) {
        store_.load(bytes);
        model_.clear();
        for (ShownLine& l : referenceShown(bytes)) model_.push_back({std::move(l.text), true, l.lf});
        FUZZ_CHECK(store_.join() == linesToText(referenceLines(bytes)));
        keys_.clear();  // a cache is emptied by a load, so keys only mean something within one
        check();
    }
    void clear() {
        store_.clear();
        model_.clear();
        keys_.clear();
        check();
    }
    void setLine(std::size_t i, const std::string& text) {
        store_.setLine(i, text);
        model_[i].text = text;
        model_[i].loaded = false;
        check();
    }
    void setLfAfter(std::size_t i, bool lf) {
        store_.setLfAfter(i, lf);
        model_[i].lf = lf;
        check();
    }
    void replaceLines(std::size_t first, std::size_t count, const std::vector<std::string>& lines,
                      const std::vector<bool>& lf) {
        store_.replaceLines(first, count, lines, lf);
        count = std::min(count, model_.size() - first);
        auto at = model_.erase(model_.begin() + static_cast<std::ptrdiff_t>(first),
                               model_.begin() + static_cast<std::ptrdiff_t>(first + count));
        std::vector<ModelLine> added;
        for (std::size_t k = 0; k < lines.size(); ++k) added.push_back({lines[k], false, k < lf.size() && lf[k]});
        model_.insert(at, added.begin(), added.end());
        check();
    }
    // Lines of a pasted text put in place of lines [first, first + count), checked, and then (when
    // putBack) exchanged back for the lines they replaced, which must give the text before.
    void exchangeWithText(std::size_t first, std::size_t count, const std::string& text, bool lf, bool lastLf,
                          bool putBack) {
        count = std::min(count, model_.size() - first);
        const std::vector<ModelLine> before = model_;
        std::vector<ModelLine> made;
        std::size_t p = 0;
        for (;;) {
            std::size_t q = std::min(text.find_first_of("\r\n", p), text.size());
            made.push_back({expandTabs(text.substr(p, q - p)), false, lf});
            if (q == text.size()) break;
            p = q + 1 + (text[q] == '\r' && q + 1 < text.size() && text[q + 1] == '\n');
        }
        made.back().lf = lastLf;
        TextStore::LineBlock old = store_.exchange(first, count, store_.makeLinesFrom(text, lf, lastLf));
        FUZZ_CHECK(old.size() == count);
        model_.erase(model_.begin() + static_cast<std::ptrdiff_t>(first),
                     model_.begin() + static_cast<std::ptrdiff_t>(first + count));
        model_.insert(model_.begin() + static_cast<std::ptrdiff_t>(first), made.begin(), made.end());
        check();
        if (!putBack) return store_.dropLines(old);
        TextStore::LineBlock back = store_.exchange(first, made.size(), std::move(old));
        store_.dropLines(back);
        model_ = before;
        check();
    }
    std::size_t lines() const { return model_.size(); }

private:
    void check() {
        const std::string fault = store_.invariantFault();
        if (!fault.empty()) std::fprintf(stderr, "invariant: %s\n", fault.c_str());
        FUZZ_CHECK(fault.empty());
        FUZZ_CHECK(store_.lineCount() == model_.size());
        std::vector<ShownLine> shown;
        for (std::size_t i = 0; i < model_.size(); ++i) {
            FUZZ_CHECK(store_.line(i) == model_[i].text);
            FUZZ_CHECK(store_.isLoaded(i) == model_[i].loaded);
            FUZZ_CHECK(store_.lfAfter(i) == model_[i].lf);
            // The scroll range never falls short of a line: a loaded one by its bytes, an edited one
            // by its cells.
            FUZZ_CHECK(store_.widestLine() >= model_[i].text.size());
            if (!model_[i].loaded) FUZZ_CHECK(store_.widestLine() >= cellWidth(model_[i].text));
            // A line key seen again must stand for the same text, or a paint cache would show stale text.
            auto [it, fresh] = keys_.try_emplace(store_.lineKey(i), model_[i].text);
            FUZZ_CHECK(fresh || it->second == model_[i].text);
            shown.push_back({model_[i].text, model_[i].lf});
        }
        const std::string joined = joinShown(shown);
        FUZZ_CHECK(store_.join() == joined);
        FUZZ_CHECK(store_.joinedSize() == joined.size());
        std::string pieces;
        store_.forEachChunk([&](std::string_view piece) { pieces += piece; });
        FUZZ_CHECK(pieces == joined);
        FUZZ_CHECK(store_.usesLf() == std::any_of(shown.begin(), shown.end(), [](const ShownLine& l) { return l.lf; }));
    }

    TextStore store_;
    std::vector<ModelLine> model_;
    std::map<std::uint64_t, std::string> keys_;
};

// The rest of an edit field, cut at LF into the lines the edit puts in.
std::vector<std::string> payloadLines(std::string_view payload) {
    std::vector<std::string> out;
    if (payload.empty()) return out;
    for (;;) {
        std::size_t at = payload.find('\n');
        out.emplace_back(payload.substr(0, at));
        if (at == std::string_view::npos) return out;
        payload.remove_prefix(at + 1);
    }
}

}  // namespace

// Field 0 is the text loaded first. Each further field is one edit: byte 0 the kind, byte 1 the
// line, byte 2 a count, the rest its text.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Fields in(data, size);
    const std::string& text = in[0];
    checkConversions(text);
    for (const std::string& l : textToLines(text)) checkColumns(l);

    Checked store;
    store.load(text);
    const std::size_t edits = std::min<std::size_t>(in.size(), 64);
    for (std::size_t k = 1; k < edits; ++k) {
        const std::string& f = in[k];
        const std::string payload = f.size() > 3 ? f.substr(3) : std::string();
        const std::size_t n = store.lines();
        const std::size_t line = in.byte(k, 1);
        const std::size_t count = in.byte(k, 2) % 8;
        switch (in.byte(k, 0) % 6) {
            case 5:
                store.exchangeWithText(line % (n + 1), count, payload, count & 1, count & 2, count & 4);
                break;
            case 0:
                if (n) store.setLine(line % n, payload);
                break;
            case 1: {
                // Edits only ever start at an existing line or right after the last one.
                std::vector<std::string> lines = payloadLines(payload);
                std::vector<bool> lf;
                for (std::size_t b = 0; b < lines.size(); ++b) lf.push_back((count >> (b % 3)) & 1);
                store.replaceLines(line % (n + 1), count, lines, lf);
                break;
            }
            case 4:
                if (n) store.setLfAfter(line % n, count & 1);
                break;
            case 2:
                checkConversions(payload);
                store.load(payload);
                break;
            default:
                store.clear();
                break;
        }
    }
    return 0;
}
