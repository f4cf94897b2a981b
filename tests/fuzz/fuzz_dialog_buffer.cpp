// Fuzzes the reading of what the open dialog returns, and the filter bytes handed to it.
#include "fuzz_input.h"
#include "workflow/file_dialog.h"

namespace {

// The buffer up to its first double NUL, each NUL left in it turned into CR.
std::string referenceText(std::string_view buffer) {
    std::string text(buffer.substr(0, buffer.find(std::string_view("\0\0", 2))));
    for (char& c : text)
        if (c == '\0') c = '\r';
    return text;
}

// Cut at every CR; an LF right after a CR belongs to the break; a final break adds nothing.
std::vector<std::string> referenceEntries(const std::string& text) {
    std::vector<std::string> pieces;
    std::size_t from = 0;
    for (;;) {
        std::size_t cr = text.find('\r', from);
        pieces.push_back(text.substr(from, cr == std::string::npos ? std::string::npos : cr - from));
        if (cr == std::string::npos) break;
        from = cr + 1;
    }
    for (std::size_t i = 1; i < pieces.size(); ++i)
        if (!pieces[i].empty() && pieces[i][0] == '\n') pieces[i].erase(0, 1);
    if (pieces.back().empty()) pieces.pop_back();
    return pieces;
}

}  // namespace

// The whole input is the returned buffer, NULs and all; it is also tried as a filter text.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view buffer(reinterpret_cast<const char*>(data), size);

    const std::string text = vantrel::multiSelectText(buffer);
    FUZZ_CHECK(text == referenceText(buffer));
    FUZZ_CHECK(text.find('\0') == std::string::npos);

    const std::vector<std::string> entries = vantrel::parseMultiSelectBuffer(buffer);
    FUZZ_CHECK(entries == vantrel::splitEntries(text));
    FUZZ_CHECK(entries == referenceEntries(text));
    for (const std::string& e : entries) FUZZ_CHECK(e.find('\r') == std::string::npos);

    const std::string filter(buffer);
    const std::string bytes = vantrel::dialogFilterBytes(filter);
    FUZZ_CHECK(bytes.size() == filter.size() + 2);
    FUZZ_CHECK(bytes.compare(bytes.size() - 2, 2, std::string_view("\0\0", 2)) == 0);
    for (std::size_t i = 0; i < filter.size(); ++i)
        FUZZ_CHECK(bytes[i] == ((i > 0 && filter[i] == '|') ? '\0' : filter[i]));
    return 0;
}
