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
    bool force = false;  // moved even when the game could not load the result
};

// check [--game DIR] [PATH...]
struct CheckOptions {
    std::string game;  // the game folder; empty: the current folder
    std::vector<std::string> paths;
};

enum class Command { Convert, Move, Check };

struct ParseResult {
    enum class Kind { Run, Help, Version, UsageError } kind = Kind::UsageError;
    Command command = Command::Convert;
    // With Help and UsageError: the command the help or the usage is of; none: the whole program's.
    std::optional<Command> about;
    Options options;     // with Command::Convert
    MoveOptions move;    // with Command::Move
    CheckOptions check;  // with Command::Check
    std::string error;   // with UsageError: what was wrong, one line
};

// argv without the program name.
ParseResult parseArguments(const std::vector<std::string>& args);

// The program's version, as --version prints it after the program's name: the project's.
#ifndef VANTREL_VERSION
#error "VANTREL_VERSION comes from the project's version (CMakeLists.txt)"
#endif
inline constexpr const char* kVersion = VANTREL_VERSION;

// What follows a usage error: the command lines (of one command, or all) and where the help is.
std::string usageText(const std::string& program, std::optional<Command> about = std::nullopt);
// The help of the whole program (every command, with an example) or of one command.
std::string helpText(const std::string& program, std::optional<Command> about = std::nullopt);

// The manual page vantrel-cli(1) in roff, made from the same table as the help, so the two agree.
std::string manualPage(const std::string& program);

}  // namespace vantrel::cli
