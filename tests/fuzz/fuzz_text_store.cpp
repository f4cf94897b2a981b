// Fuzzes the text store: the whole-text conversions against their rule, and edits against a plain model.
#include <algorithm>
#include <map>

#include "editor/text_store.h"
#include "fuzz_input.h"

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

void checkConversions(const std::string& text) {
    std::vector<std::string> lines = textToLines(text);
    FUZZ_CHECK(lines == referenceLines(text));

    std::vector<std::string> viaCut;
    const bool canonical = cutIntoLines(text.data(), text.size(), [&](std::size_t s, std::size_t n) {
        FUZZ_CHECK(s <= text.size() && n <= text.size() - s);
        viaCut.push_back(text.substr(s, n));
    });
    FUZZ_CHECK(viaCut == lines);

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
};

class Checked {
public:
    void load(const std::string& bytes) {
        store_.load(bytes);
        model_.clear();
        for (std::string& l : textToLines(bytes)) model_.push_back({std::move(l), true});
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
        model_[i] = {text, false};
        check();
    }
    void replaceLines(std::size_t first, std::size_t count, const std::vector<std::string>& lines) {
        store_.replaceLines(first, count, lines);
        count = std::min(count, model_.size() - first);
        auto at = model_.erase(model_.begin() + static_cast<std::ptrdiff_t>(first),
                               model_.begin() + static_cast<std::ptrdiff_t>(first + count));
        std::vector<ModelLine> added;
        for (const std::string& l : lines) added.push_back({l, false});
        model_.insert(at, added.begin(), added.end());
        check();
    }
    std::size_t lines() const { return model_.size(); }

private:
    void check() {
        FUZZ_CHECK(store_.lineCount() == model_.size());
        std::vector<std::string> texts;
        for (std::size_t i = 0; i < model_.size(); ++i) {
            FUZZ_CHECK(store_.line(i) == model_[i].text);
            FUZZ_CHECK(store_.isLoaded(i) == model_[i].loaded);
            // The scroll range never falls short of a line: a loaded one by its bytes, an edited one
            // by its cells.
            FUZZ_CHECK(store_.widestLine() >= model_[i].text.size());
            if (!model_[i].loaded) FUZZ_CHECK(store_.widestLine() >= cellWidth(model_[i].text));
            // A line key seen again must stand for the same text, or a paint cache would show stale text.
            auto [it, fresh] = keys_.try_emplace(store_.lineKey(i), model_[i].text);
            FUZZ_CHECK(fresh || it->second == model_[i].text);
            texts.push_back(model_[i].text);
        }
        FUZZ_CHECK(store_.join() == linesToText(texts));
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
        switch (in.byte(k, 0) % 4) {
            case 0:
                if (n) store.setLine(line % n, payload);
                break;
            case 1:
                // Edits only ever start at an existing line or right after the last one.
                store.replaceLines(line % (n + 1), count, payloadLines(payload));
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
