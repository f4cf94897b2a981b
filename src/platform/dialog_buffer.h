// A file dialog's request in the shape the Win32 common dialogs take it (an OPENFILENAME: filter bytes, a file-name
// buffer of a fixed size with the preset name in it, flags), and its answer read back from the buffer. The Win32
// backend calls the system with it; the backends for tests and for vantrel-cli answer in the same bytes.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace vantrel::platform {

struct DialogBuffer {
    bool save = false;
    void* owner = nullptr;
    std::string filter;            // the filter bytes, NULs included
    bool hasFilter = false;        // false: lpstrFilter is NULL
    std::uint32_t filterIndex = 0;
    std::vector<char> file;        // the file-name buffer; its size is nMaxFile
    std::string initialDir;
    std::string title;
    std::uint32_t flags = 0;
    std::string defExt;            // handed over as a valid pointer, also when empty
};

// The filter bytes: the filter text with a NUL appended and every "|" after the first character turned into NUL,
// closed by the terminating NUL ("All" gives 'A' 'l' 'l' NUL NUL).
inline std::string dialogFilterBytes(const std::string& filterText) {
    std::string bytes = filterText;
    for (std::size_t i = 1; i < bytes.size(); ++i)
        if (bytes[i] == '|') bytes[i] = '\0';
    bytes += '\0';
    bytes += '\0';
    return bytes;
}

// A multi-select buffer as the dialog returns it: every NUL not directly followed by a second NUL becomes CR, up
// to the first double NUL or the buffer's end; the text up to the first remaining NUL (the whole buffer when none
// is left) is the dialog's file name.
inline std::string multiSelectText(std::string_view buffer) {
    std::string text(buffer);
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\0') continue;
        if (i + 1 < text.size() && text[i + 1] == '\0') {
            text.resize(i);
            return text;
        }
        text[i] = '\r';
    }
    return text;  // no NUL was left
}

// That text cut at each CR into entries (an LF right after a CR belongs to the break, no empty entry after a final
// break): one full path, or a folder followed by file names.
inline std::vector<std::string> splitEntries(std::string_view text) {
    std::vector<std::string> entries;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t cr = text.find('\r', start);
        if (cr == std::string_view::npos) {
            entries.emplace_back(text.substr(start));
            break;
        }
        entries.emplace_back(text.substr(start, cr - start));
        start = cr + 1;
        if (start < text.size() && text[start] == '\n') ++start;
    }
    return entries;
}

// Both steps: what a fuzz target feeds with arbitrary bytes.
inline std::vector<std::string> parseMultiSelectBuffer(std::string_view buffer) {
    return splitEntries(multiSelectText(buffer));
}

// The full paths a multi-select buffer names, in order: the one entry, or the folder joined with each name. A
// buffer the names filled without the closing double NUL was cut: its last name is incomplete, names no file and
// is dropped. separator: the platform's, between the folder and a name.
inline std::vector<std::string> chosenFiles(std::string_view buffer, char separator = '\\') {
    std::vector<std::string> entries = parseMultiSelectBuffer(buffer);
    const bool cut = buffer.find(std::string_view("\0\0", 2)) == std::string_view::npos;
    if (cut && entries.size() <= 2) return {};  // nothing but the folder would be left
    if (cut) entries.pop_back();
    if (entries.size() == 1) return entries;
    std::vector<std::string> files;
    for (std::size_t i = 1; i < entries.size(); ++i) files.push_back(entries.front() + separator + entries[i]);
    return files;
}

// The request in the system's shape: the preset name in a zeroed buffer of the request's capacity (cut to leave
// its closing NUL), the filter as its bytes, the default extension empty.
inline DialogBuffer dialogBufferFor(const FileDialogRequest& request) {
    DialogBuffer b;
    b.save = request.save;
    b.owner = request.owner;
    b.hasFilter = !request.filter.empty();
    if (b.hasFilter) b.filter = dialogFilterBytes(request.filter);
    b.filterIndex = request.filterIndex;
    b.file.assign(request.capacity, '\0');
    if (!b.file.empty()) {
        const std::size_t keep = std::min(request.presetName.size(), b.file.size() - 1);
        std::copy_n(request.presetName.begin(), keep, b.file.begin());
    }
    b.initialDir = request.initialDir;
    b.title = request.title;
    b.flags = request.flags;
    return b;
}

// What a successful run returned in the buffer: a single-name dialog's name up to its NUL; a multi-select one's
// paths, and as its file name the one full path it names (a folder with names leaves none).
inline FileDialogResult resultOf(const DialogBuffer& b, char separator = '\\') {
    FileDialogResult r;
    r.filterIndex = b.filterIndex;
    const std::string_view returned(b.file.data(), b.file.size());
    if (b.save || !(b.flags & kOfnAllowMultiSelect)) {
        r.fileName = std::string(returned.substr(0, returned.find('\0')));
        r.paths = {r.fileName};
        return r;
    }
    r.fileName = multiSelectText(returned);
    r.paths = chosenFiles(returned, separator);
    if (splitEntries(r.fileName).size() > 1) r.fileName.clear();  // a folder and names
    return r;
}

}  // namespace vantrel::platform
