// The keystroke rows of the benchmark: keys typed from outside into the real vantrel.exe, each timed until painted,
// or on long lines until its character is on the screen.
#include <fstream>

#include "session.h"

namespace winbench {


// The first keys typed after loading a text of a million lines: the completion words must not stall them.
void measureKeysAfterLoad(const Context& c, std::size_t lines) {
    std::string block;
    vb::DefinitionBlocks(vb::LineEnds::crLf).next(block);
    const std::size_t perBlock = vb::definitionLines(block);
    // Later blocks are a little longer (their numbers have more digits): 5 % more than the first one's share.
    const Definition d = writeDefinition(c.items, "Lines", (lines + perBlock - 1) / perBlock * block.size() * 21 / 20,
                                         vb::LineEnds::crLf);
    result("keys_lines", std::to_string(d.lines));
    Session s(c.work);
    const std::optional<double> ms =
        s.open(d, c.opt.opBound) ? s.longestKeyWait("PresetName = Pistol2", c.opt.opBound) : std::nullopt;
    resultMs("keys_after_load_ms", ms, s.why());
    removeFile(d.path);
}

// Keys typed at the start of a text: of one line (a long line), or a small one (what any keystroke costs here).
void measureKeysAtStart(const Context& c, const std::string& key, const std::string& tag, std::size_t size,
                        vb::LineEnds ends) {
    const Definition d = writeDefinition(c.items, "Keys" + tag, size, ends);
    Session s(c.work);
    const std::optional<double> ms = s.open(d, c.opt.opBound) ? s.longestKeyWait("Mass2", c.opt.opBound) : std::nullopt;
    resultMs(key + "." + tag, ms, s.why());
    removeFile(d.path);
}

// One line of a definition's line repeated (a TAB every 29 bytes), with only a final CR LF: as many whole repeats as
// `size` bytes hold with it (the editor loads files of up to 1 GiB).
Definition writeLongLine(const fs::path& folder, const std::string& tag, std::size_t size) {
    static constexpr std::string_view kUnit = "\tFilePath = Pistol.rte/a.png ";
    Definition d{tag, size, vb::LineEnds::oneLine, folder / ("Pistol" + tag + ".ini")};
    std::string part;
    part.reserve((1u << 20) + kUnit.size());
    std::ofstream out(d.path, std::ios::binary | std::ios::trunc);
    const std::size_t units = (size - 2) / kUnit.size();
    for (std::size_t written = 0; written < units;) {
        part.clear();
        for (; part.size() < (1u << 20) && written < units; ++written) part += kUnit;
        out.write(part.data(), static_cast<std::streamsize>(part.size()));
        d.bytes += part.size();
    }
    out.write("\r\n", 2);
    d.bytes += 2;
    d.lines = d.crLfLines = 1;
    if (!out.flush()) throw std::runtime_error("cannot write " + d.path.string());
    std::printf("%s: %llu bytes, one line, %s\n", tag.c_str(), static_cast<unsigned long long>(d.bytes),
                d.path.string().c_str());
    return d;
}

// Ten letters typed as one growing word at the start, in the middle and at the end of one long line, each timed until
// its character is on the screen: the first key at each place (typed into the loaded line: the keys of the place
// before are undone first) and the longest wait of the nine after it. The middle is reached by scrolling the view to
// the line's middle and clicking its first column.
void measureKeysOnLongLine(const Context& c, const std::string& tag, std::size_t size) {
    const Definition d = writeLongLine(c.items, "Places" + tag, size);
    Session s(c.work);
    std::printf("keys on the %s line:\n", tag.c_str());
    const bool opened = s.open(d, c.opt.opBound).has_value();
    auto settle = [&](const std::vector<INPUT>& keys) {
        e2e::sendKeys(keys);
        return pollUntil([&] { return settled(s.editor); }, c.opt.opBound);
    };
    const std::string word = "Massabcdef";
    for (const char* place : {"start", "middle", "end"}) {
        std::optional<double> first, later;
        if (opened && e2e::setFocus(s.editor)) {
            const std::string at = place;
            bool placed = true;
            if (at == "start") {
                placed = settle(ctrlKey(VK_HOME));
            } else if (at == "end") {
                // End scrolls the view to the line's end: it is done once the caret has moved and all is painted.
                const std::optional<RECT> before = caretRect(s.editor);
                e2e::sendKeys(e2e::keyStroke(VK_END));
                placed = pollUntil(
                    [&] {
                        const std::optional<RECT> now = caretRect(s.editor);
                        return now && before && now->left != before->left && settled(s.editor);
                    },
                    c.opt.opBound);
            } else {
                SCROLLINFO si{};
                si.cbSize = sizeof si;
                si.fMask = SIF_POS;
                si.nPos = static_cast<int>(std::min<std::size_t>(size / 2, 0x7fffffff));
                SetScrollInfo(s.editor, SB_HORZ, &si, TRUE);
                DWORD_PTR ignored = 0;
                SendMessageTimeoutA(s.editor, WM_HSCROLL, MAKEWPARAM(SB_THUMBTRACK, 0), 0, SMTO_NORMAL, 60000, &ignored);
                SendMessageTimeoutA(s.editor, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 3), SMTO_NORMAL, 60000, &ignored);
                SendMessageTimeoutA(s.editor, WM_LBUTTONUP, 0, MAKELPARAM(3, 3), SMTO_NORMAL, 60000, &ignored);
                placed = pollUntil([&] { return settled(s.editor); }, c.opt.opBound);
            }
            const std::vector<double> waits = placed ? s.keyWaitsToScreen(word, c.opt.opBound) : std::vector<double>{};
            if (!waits.empty()) first = waits.front();
            if (waits.size() == word.size()) later = *std::max_element(waits.begin() + 1, waits.end());
            if (!waits.empty()) settle(ctrlKey('Z'));  // the keys typed at this place undo together: the loaded line
        }
        resultMs("keys_place_first_ms." + tag + "." + place, first, s.why());
        resultMs("keys_place_later_ms." + tag + "." + place, later, s.why());
    }
    removeFile(d.path);
}

// The same keys into the lower box, Wine's own EDIT control: what typing from outside costs with this harness.
void measureKeysIntoEditBox(const Context& c) {
    Session s(c.work);
    std::printf("the lower box (an EDIT control):\n");
    resultMs("keys_edit_box_ms", s.longestKeyWait("Mass2", c.opt.opBound, s.source));
}

// The keystroke rows: a small text, the first keys after loading a million lines, then long lines at each place.
void measureKeys(const Context& c) {
    const Options& opt = c.opt;
    measureKeysAtStart(c, "keys_ms", "1KB", 1u << 10, vb::LineEnds::mostlyLf);
    measureKeysAfterLoad(c, opt.smoke ? 10000 : 1000000);
    if (opt.smoke) return measureKeysOnLongLine(c, "1MiB", 1u << 20);
    measureKeysOnLongLine(c, "20MiB", 20u << 20);
    measureKeysOnLongLine(c, "256MiB", 256u << 20);
    if (opt.large) measureKeysOnLongLine(c, "1GiB", std::size_t{1} << 30);
}

}  // namespace winbench
