// The game folder on disk as the game's rules read it.
#pragma once

#include <filesystem>

#include "game/tree.h"

namespace vantrel::cli {

// Paths are relative to the game folder; links are followed, as the game follows them.
class DiskTree : public game::Tree {
public:
    explicit DiskTree(std::filesystem::path game) : game_(std::move(game)) {}
    bool list(const std::string& folder, std::vector<game::TreeEntry>& entries, std::string& reason) override;
    game::EntryType type(const std::string& path) override;
    game::ReadResult read(const std::string& path) override;
    std::uint64_t identity(const std::string& folder) override;

private:
    std::filesystem::path at(const std::string& path) const { return path.empty() ? game_ : game_ / path; }
    std::filesystem::path game_;
};

// Where a path given on the command line lies in the game folder ("" the folder itself); false when
// it lies outside it.
bool inGameFolder(const std::filesystem::path& game, const std::filesystem::path& p, std::string& rel);

}  // namespace vantrel::cli
