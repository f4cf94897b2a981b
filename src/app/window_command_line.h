// The native window's command line: its options, its help and its manual page vantrel(1), from one table.
#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace vantrel::app {

// What the command line asks for once the options are read.
struct WindowCommand {
    enum class Kind { Run, InfoBox, Done } kind = Kind::Run;
    std::optional<std::string> gameFolder;  // with Run: the folder named, if one was
    int exitCode = 0;                       // with Done: what the program ends with
};

// Reads argv without the program name; --version, --help and usage errors are answered here (on out, or on err with
// the error first and a one-line hint), before anything needs a display.
WindowCommand readWindowCommandLine(const std::vector<std::string>& args, std::FILE* out, std::FILE* err);

std::string windowHelpText();

// The manual page vantrel(1) in roff.
std::string windowManualPage();

}  // namespace vantrel::app
