// Fuzzes the path splitter and the file-name rule against their rules.
#include "fuzz_input.h"
#include "workflow/file_part.h"
#include "workflow/multi_str_data.h"

using vantrel::fuzz::Fields;

namespace {

// The rightmost start of delimiter in working that is not position 0, if any.
std::size_t rightmostCut(const std::string& working, const std::string& delimiter) {
    if (delimiter.empty() || delimiter.size() > working.size()) return std::string::npos;
    for (std::size_t p = working.size() - delimiter.size(); p >= 1; --p)
        if (working.compare(p, delimiter.size(), delimiter) == 0) return p;
    return std::string::npos;
}

void checkCuts(std::string working, const std::string& delimiter, std::size_t cuts) {
    for (std::size_t k = 0; k < cuts; ++k) {
        const std::string before = working;
        const std::size_t at = rightmostCut(before, delimiter);
        const std::string part = vantrel::cutFromRight(working, delimiter);
        if (at == std::string::npos) {
            FUZZ_CHECK(part == before && working.empty());
        } else {
            FUZZ_CHECK(working == before.substr(0, at));
            FUZZ_CHECK(part == before.substr(at + delimiter.size()));
            FUZZ_CHECK(working + delimiter + part == before);
        }
    }
}

void checkFileName(const std::string& path) {
    const std::string name = vantrel::fileNamePart(path);
    // A suffix of the path, free of separators, that starts right after one or at the start.
    FUZZ_CHECK(name.size() <= path.size() && path.compare(path.size() - name.size(), name.size(), name) == 0);
    FUZZ_CHECK(name.find_first_of(":\\") == std::string::npos);
    if (name.size() < path.size()) {
        const char before = path[path.size() - name.size() - 1];
        FUZZ_CHECK(before == ':' || before == '\\');
    }
}

}  // namespace

// Field 0: byte 0 the number of parts to cut (the loading road cuts two). Field 1: the text.
// Field 2: the delimiter, a backslash when the field is missing.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Fields in(data, size);
    const std::size_t cuts = 1 + in.byte(0, 0) % 4;
    const std::string& text = in[1];
    checkCuts(text, in.has(2) ? in[2] : std::string("\\"), cuts);
    checkCuts(text, "\\", 2);
    checkFileName(text);

    // The loading road: the second part cut at backslashes is the folder, which, with the file
    // name, gives back the end of the path.
    std::string working = text;
    const std::string file = vantrel::cutFromRight(working, "\\");
    const std::string folder = vantrel::cutFromRight(working, "\\");
    if (file.find_first_of(":\\") == std::string::npos) FUZZ_CHECK(vantrel::fileNamePart(text) == file);
    if (!working.empty()) FUZZ_CHECK(text == working + "\\" + folder + "\\" + file);
    return 0;
}
