// The one-line progress on a terminal.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

namespace vantrel::cli {

// One line on standard error that says which file is being worked on, rewritten in place; the
// caller gives the name escaped.
class Progress {
public:
    Progress(std::FILE* err, bool shown) : err_(err), shown_(shown) {}
    void show(std::size_t k, std::size_t n, const std::string& name) {
        if (!shown_) return;
        // Appended piece by piece: GCC 12 misreads "[" + s as an overlapping copy.
        std::string line = "[";
        line += std::to_string(k);
        line += '/';
        line += std::to_string(n);
        line += "] ";
        line += name;
        if (line.size() > kWidth) line = line.substr(0, kWidth - 3) + "...";
        clear();
        std::fputs(line.c_str(), err_);
        std::fflush(err_);
        width_ = line.size();
    }
    void clear() {
        if (width_ == 0) return;
        std::fprintf(err_, "\r%*s\r", static_cast<int>(width_), "");
        width_ = 0;
    }

private:
    static constexpr std::size_t kWidth = 79;
    std::FILE* err_;
    bool shown_;
    std::size_t width_ = 0;
};

}  // namespace vantrel::cli
