// The command line of vantrel-cli: what to convert, where the results go, and the usage text.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "game/categories.h"

namespace vantrel::cli {

// The window's two category buttons.
using Category = game::Category;

enum class Output { StandardOutput, Directory, InPlace };

struct Options {
    Category category = Category::Devices;
    std::optional<std::string> source;  // typed into the lower box in place of the loaded folder
    Output output = Output::StandardOutput;
    std::string outDir;                // with Output::Directory
    std::optional<std::string> index;  // the module index that receives the include lines
    bool dryRun = false;
    std::vector<std::string> files;
};

// move MODULE.rte (--devices | --actors) [--game DIR] [--index INDEX] [--remove-source] [--dry-run]
struct MoveOptions {
    std::string module;  // the module folder's name, in the game folder
    Category category = Category::Devices;
    std::string game;  // the game folder; empty: the current folder
    std::optional<std::string> index;
    bool removeSource = false, dryRun = false;
};

struct ParseResult {
    enum class Kind { Run, Help, UsageError } kind = Kind::UsageError;
    enum class Command { Convert, Move } command = Command::Convert;
    Options options;
    MoveOptions move;   // with Command::Move
    std::string error;  // with UsageError: what was wrong, one line
};

// argv without the program name.
ParseResult parseArguments(const std::vector<std::string>& args);

// The short usage (after a usage error) and the full help with an example (--help).
std::string usageText(const std::string& program);
std::string helpText(const std::string& program);

}  // namespace vantrel::cli
