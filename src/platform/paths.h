// How a platform spells paths: the separator between folders, what ends a folder part before a file
// name, and splitting and joining by that rule. The portable code cuts and builds paths only through it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vantrel::platform {

struct PathStyle {
    char separator = '\\';
    // The characters after the last of which a file name starts ("C:name" is a file on drive C:).
    std::string_view fileNameEnds = ":\\";

    std::string separatorText() const { return std::string(1, separator); }

    // The parts between separators, empty ones included ("a\\\\b" has three).
    std::vector<std::string> split(std::string_view path) const {
        std::vector<std::string> parts;
        std::size_t start = 0;
        for (std::size_t at; (at = path.find(separator, start)) != std::string_view::npos; start = at + 1)
            parts.emplace_back(path.substr(start, at - start));
        parts.emplace_back(path.substr(start));
        return parts;
    }
    std::string join(const std::vector<std::string>& parts) const {
        std::string path;
        for (std::size_t i = 0; i < parts.size(); ++i) {
            if (i) path += separator;
            path += parts[i];
        }
        return path;
    }
    // A folder and a name inside it, with one separator between.
    std::string join(std::string_view folder, std::string_view name) const {
        std::string path(folder);
        path += separator;
        path += name;
        return path;
    }
};

// Windows' rule, which the Win32 program's dialogs, launcher and every backend modelled on it use.
inline constexpr PathStyle kWindowsPaths{'\\', ":\\"};
// POSIX: "/" alone; ":" and "\" are characters of a name.
inline constexpr PathStyle kPosixPaths{'/', "/"};

}  // namespace vantrel::platform
