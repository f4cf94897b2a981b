// The order the game loads its modules in, and which index file a module is read from.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vantrel::game {

// The modules the game ships, loaded first and in this order.
inline constexpr std::string_view kOfficialModules[] = {"Base.rte",     "Coalition.rte", "Imperatus.rte", "Techion.rte",
                                                        "Dummy.rte",    "Ronin.rte",     "Browncoats.rte", "Uzira.rte",
                                                        "MuIlaak.rte",  "Missions.rte"};
// Loaded after every other module.
inline constexpr std::string_view kLastModules[] = {"Scenes.rte", "Metagames.rte"};

bool isOfficialModule(std::string_view name);

// The module folders of the game folder (its top folders' names) in load order: the official ones
// there, every other folder ending in "rte" in byte order but those disabled, then the last ones.
std::vector<std::string> loadOrder(const std::vector<std::string>& topFolders, const std::vector<std::string>& disabled);

// The modules Base.rte/Settings.ini disables (its DisableMod lines).
std::vector<std::string> disabledModules(std::string_view settings);

// The index a module is read from, given its top folder's file names: MergedIndex.ini where it is
// there, else Index.ini, both spelt exactly; empty when it has neither.
std::string indexFileOf(const std::vector<std::string>& topFiles);

}  // namespace vantrel::game
