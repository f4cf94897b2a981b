// What every fuzz target shares: cutting the input into fields, and a check that stops the run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::fuzz {

// Fields are the bytes between separators 0x1F (the ASCII unit separator), so that a seed file
// can be written with printf and read with a hex dump. No rule of the code under test gives
// that byte a meaning of its own, so reserving it loses nothing. Field 0 is the options field
// where a target has options; a missing field reads as empty and a missing byte as 0.
constexpr char kSeparator = '\x1f';

class Fields {
public:
    Fields(const std::uint8_t* data, std::size_t size) {
        std::string_view all(reinterpret_cast<const char*>(data), size);
        for (;;) {
            std::size_t at = all.find(kSeparator);
            fields_.emplace_back(all.substr(0, at));
            if (at == std::string_view::npos) break;
            all.remove_prefix(at + 1);
        }
    }

    std::size_t size() const { return fields_.size(); }
    const std::string& operator[](std::size_t i) const { return i < fields_.size() ? fields_[i] : empty_; }
    bool has(std::size_t i) const { return i < fields_.size(); }
    unsigned byte(std::size_t field, std::size_t i) const {
        const std::string& f = (*this)[field];
        return i < f.size() ? static_cast<unsigned char>(f[i]) : 0u;
    }

private:
    std::vector<std::string> fields_;
    std::string empty_;
};

// Shows a byte string with its control and high bytes escaped, for a failure message.
inline std::string shown(std::string_view s) {
    std::string out;
    for (unsigned char c : s) {
        if (c >= 32 && c < 127 && c != '\\') {
            out += static_cast<char>(c);
        } else {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02x", c);
            out += buf;
        }
    }
    return out;
}

[[noreturn]] inline void fail(const char* what, const char* file, int line) {
    std::fprintf(stderr, "%s:%d: check failed: %s\n", file, line, what);
    std::abort();  // libFuzzer treats the abort as a crash and writes the input out
}

}  // namespace vantrel::fuzz

// Aborts with the condition's text; stays on in release builds, unlike assert.
#define FUZZ_CHECK(cond) \
    do { \
        if (!(cond)) ::vantrel::fuzz::fail(#cond, __FILE__, __LINE__); \
    } while (0)
