// Load order and index choice.
#include "game/load_order.h"

#include <algorithm>

#include "game/blocks.h"

namespace vantrel::game {

// Puts a game folder's module folders into one fixed order and picks a module's index file. Names
// are compared exactly, letter case included, so "base.rte" is an ordinary module here, not an
// official one.
bool isOfficialModule(std::string_view name) {
    return std::find(std::begin(kOfficialModules), std::end(kOfficialModules), name) != std::end(kOfficialModules);
}

// The disabled list is looked at just for the ordinary modules: an official or a last module loads
// although it is listed there.
std::vector<std::string> loadOrder(const std::vector<std::string>& tops, const std::vector<std::string>& disabled) {
    auto there = [&](std::string_view n) { return std::find(tops.begin(), tops.end(), n) != tops.end(); };
    std::vector<std::string> order;
    for (const std::string_view m : kOfficialModules)
        if (there(m)) order.emplace_back(m);
    std::vector<std::string> others;
    for (const std::string& t : tops) {
        const bool last = std::find(std::begin(kLastModules), std::end(kLastModules), t) != std::end(kLastModules);
        // A dot is not asked for, so "Xrte" counts, while "rte" alone is too short. Last modules
        // are kept out here, or they would stand in the order twice.
        if (t.size() > 3 && t.compare(t.size() - 3, 3, "rte") == 0 && !isOfficialModule(t) && !last &&
            std::find(disabled.begin(), disabled.end(), t) == disabled.end())
            others.push_back(t);
    }
    std::sort(others.begin(), others.end());
    order.insert(order.end(), others.begin(), others.end());
    for (const std::string_view m : kLastModules)
        if (there(m)) order.emplace_back(m);
    return order;
}

std::vector<std::string> disabledModules(std::string_view settings) {
    std::vector<std::string> out;
    BlockReader r(settings);
    for (PropertyLine l; r.next(l);)
        if (l.key == "DisableMod" && !l.value.empty()) out.emplace_back(l.value);
    return out;
}

std::string indexFileOf(const std::vector<std::string>& files) {
    for (const char* name : {"MergedIndex.ini", "Index.ini"})
        if (std::find(files.begin(), files.end(), name) != files.end()) return name;
    return {};
}

}  // namespace vantrel::game
