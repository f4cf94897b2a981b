// The game folder on disk as the game's rules read it, through the platform's file primitives.
#pragma once

#include <filesystem>
#include <string>

#include "game/tree.h"
#include "platform/file_system.h"

namespace vantrel::cli {

// Paths are relative to the game folder; links are followed, as the game follows them.
class DiskTree : public game::Tree {
public:
    DiskTree(platform::FileSystem& fs, std::string game) : fs_(fs), game_(std::move(game)) {}
    bool list(const std::string& folder, std::vector<game::TreeEntry>& entries, std::string& reason) override;
    game::EntryType type(const std::string& path) override;
    game::ReadResult read(const std::string& path) override;
    std::uint64_t identity(const std::string& folder) override;

private:
    std::string at(const std::string& path) const;
    platform::FileSystem& fs_;
    std::string game_;
};

// Where a path given on the command line lies in the game folder ("" the folder itself); false when
// it lies outside it. (A computation on the names alone, from the current folder.)
bool inGameFolder(const std::filesystem::path& game, const std::filesystem::path& p, std::string& rel);

}  // namespace vantrel::cli
