// The main module and its category folders: the names a move writes, the window's buttons and the
// index the include lines go to, spelt once.
#pragma once

#include <array>
#include <string_view>

namespace vantrel::game {

// The module every item is moved into.
inline constexpr std::string_view kMainModule = "Base.rte";

// A category folder of the main module, with the index file whose include lines load it.
struct CategoryInfo {
    std::string_view folder;      // "Devices"
    std::string_view targetRoot;  // "Base.rte/Devices/": what a moved module's folder is put after
    std::string_view index;       // "Base.rte/Devices.ini"
};

enum class Category { Devices, Actors };

inline constexpr std::array<CategoryInfo, 2> kCategories = {{
    {"Devices", "Base.rte/Devices/", "Base.rte/Devices.ini"},
    {"Actors", "Base.rte/Actors/", "Base.rte/Actors.ini"},
}};

inline constexpr const CategoryInfo& categoryInfo(Category c) { return kCategories[static_cast<int>(c)]; }

}  // namespace vantrel::game
