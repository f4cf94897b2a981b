// The test window's recording surface and its letter-case table.
#include "platform/headless/headless_editor.h"

namespace vantrel::platform::headless {

std::string RecordingSurface::rowText(int row) const {
    std::string out;
    for (const Run& r : runs) {
        if (r.row != row || r.col < 0) continue;
        std::size_t end = static_cast<std::size_t>(r.col) + r.text.size();
        if (out.size() < end) out.resize(end, ' ');
        out.replace(static_cast<std::size_t>(r.col), r.text.size(), r.text);
    }
    return out;
}

std::vector<RecordingSurface::Run> RecordingSurface::runsOn(int row) const {
    std::vector<Run> out;
    for (const Run& r : runs)
        if (r.row == row) out.push_back(r);
    return out;
}

std::array<unsigned char, 256> HeadlessEditorWindow::lowerCaseTable() const {
    // The test locale folds ASCII letters and the Latin-1 capitals, as code page 1252 does.
    std::array<unsigned char, 256> t{};
    for (int c = 0; c < 256; ++c) {
        bool upper = (c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7);
        t[c] = static_cast<unsigned char>(upper ? c + 32 : c);
    }
    return t;
}

}  // namespace vantrel::platform::headless
