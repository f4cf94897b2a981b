// The preset registry and the CopyOf look-up.
#include "game/presets.h"

#include <cstdint>

#include "game/references.h"

namespace vantrel::game {

// Registers presets as they are read and answers CopyOf look-ups by module, class and name. add()
// appends to all_ and points a slot of the module's table at the new entry; copyOf() splits the
// value, picks the modules to look in and asks in(), which goes through the same probe(). Tables
// store positions in all_ plus one, so entries of all_ must never be moved or removed. A module
// has to be known through setModules() or addModule() before a preset is added to it. When a
// look-up fails, whyNoPreset() searches an index by folded name, built on demand, for the nearest
// explanation.
PresetName splitPresetName(std::string_view value) {
    PresetName p;
    const std::size_t slash = value.find('/');
    if (slash == std::string_view::npos) {
        p.name = std::string(value);
        return p;
    }
    p.module = foldedCase(value.substr(0, slash));
    if (p.module.size() < 4 || p.module.compare(p.module.size() - 4, 4, ".rte") != 0) p.module += ".rte";
    p.name = std::string(value.substr(slash + 1));
    return p;
}

// Strips the prefix only when it is a full "M.rte" with something before the dot: "M.rte/Rifle"
// gives "Rifle", while "M/Rifle" and ".rte/Rifle" stay whole. The result views into value, so it
// lives no longer than value's text.
std::string_view storedPresetName(std::string_view value) {
    const std::size_t slash = value.find('/');
    if (slash == std::string_view::npos) return value;
    const std::string module = foldedCase(value.substr(0, slash));
    if (module.size() > 4 && module.compare(module.size() - 4, 4, ".rte") == 0) return value.substr(slash + 1);
    return value;
}

// official needs an entry for each module. The slot tables go but all_ stays, so this belongs
// before the first add().
void PresetRegistry::setModules(std::vector<std::string> modules, std::vector<bool> official) {
    modules_.clear(), folded_.clear(), official_.clear(), byModule_.clear();
    for (std::size_t k = 0; k < modules.size(); ++k) addModule(modules[k], official[k]);
}

// The four vectors run in parallel: a module's position in one is its position in all, and is the
// number Preset::module holds.
std::size_t PresetRegistry::addModule(const std::string& name, bool official) {
    modules_.push_back(name);
    folded_.push_back(foldedCase(name));
    official_.push_back(official);
    byModule_.emplace_back();
    return modules_.size() - 1;
}

std::size_t PresetRegistry::moduleNamed(const std::string& folded) const {
    // From the last: a module read alone after the load stands for the folder the load left out.
    for (std::size_t k = folded_.size(); k-- > 0;)
        if (folded_[k] == folded) return k;
    return std::string::npos;
}

std::size_t PresetRegistry::keyHash(std::string_view cls, std::string_view name) {
    // FNV-1a over class, a NUL, name.
    std::uint64_t h = 1469598103934665603ull;
    for (const char c : cls) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    h *= 1099511628211ull;
    for (const char c : name) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    return static_cast<std::size_t>(h ^ (h >> 29));
}

// The mask works as a remainder only because table sizes are powers of two. The walk wraps around
// and has no other end than a match or an empty slot, so a table must never be full.
std::size_t PresetRegistry::probe(const Slots& s, std::string_view cls, std::string_view name) const {
    if (s.slot.empty()) return std::string::npos;
    const std::size_t mask = s.slot.size() - 1;
    for (std::size_t k = keyHash(cls, name) & mask;; k = (k + 1) & mask) {
        const std::size_t v = s.slot[k];
        if (v == 0 || (all_[v - 1].cls == cls && all_[v - 1].name == name)) return k;
    }
}

// The returned reference holds only until the next add(), which may reallocate all_. An unknown
// p.module throws at byModule_.at() before anything is stored.
const Preset& PresetRegistry::add(Preset p) {
    p.order = all_.size();
    Slots& s = byModule_.at(p.module);
    // An empty table passes too (4 > 0) and gets 16 slots. With 16 slots, 11 used gives 48 > 48,
    // no growth; 12 used gives 52 > 48, so it doubles to 32.
    if ((s.used + 1) * 4 > s.slot.size() * 3) {
        // Grown to twice its size, at most three quarters full: every probe ends at an empty slot.
        Slots grown;
        grown.slot.assign(s.slot.empty() ? 16 : s.slot.size() * 2, 0);
        grown.used = s.used;
        // Slots hold distinct keys, so each one lands on an empty slot of the new table. Presets
        // replaced by a later one are in no slot and are not carried over.
        for (const std::size_t v : s.slot)
            if (v != 0) grown.slot[probe(grown, all_[v - 1].cls, all_[v - 1].name)] = v;
        s = std::move(grown);
    }
    std::size_t& at = s.slot[probe(s, p.cls, p.name)];
    if (at == 0) ++s.used;
    // Taken before the push_back: the new preset's index is the present size, and one more keeps 0
    // free to mean empty.
    at = all_.size() + 1;  // a later one of the same class and name is the one found
    all_.push_back(std::move(p));
    return all_.back();
}

// Compares with the last path only, so a file's presets share one copy while they are registered
// in a row.
std::string_view PresetRegistry::fileName(std::string_view path) {
    if (fileNames_.empty() || fileNames_.back() != path) fileNames_.emplace_back(path);
    return fileNames_.back();
}

// Catches up with presets added since the last call, from indexed_ on. It changes mutable members
// although const, so concurrent calls need a lock.
const std::vector<std::size_t>* PresetRegistry::named(const std::string& foldedName) const {
    for (; indexed_ < all_.size(); ++indexed_) byFoldedName_[foldedCase(all_[indexed_].name)].push_back(indexed_);
    const auto it = byFoldedName_.find(foldedName);
    return it == byFoldedName_.end() ? nullptr : &it->second;
}

const Preset* PresetRegistry::in(std::size_t module, std::string_view cls, std::string_view name) const {
    const Slots& s = byModule_[module];
    const std::size_t at = probe(s, cls, name);
    return at == std::string::npos || s.slot[at] == 0 ? nullptr : &all_[s.slot[at] - 1];
}

// Looks in the named module, or the current one if none is named, then in official modules in load
// order up to current. With a module named, the current module is thus searched only if it is
// official or is the one named.
const Preset* PresetRegistry::copyOf(std::string_view value, std::string_view cls, std::size_t current) const {
    const PresetName p = splitPresetName(value);
    std::size_t first = current;
    if (!p.module.empty()) {
        first = moduleNamed(p.module);
        // A module that loads after the current one is treated like an unknown one, since its
        // presets are not to be seen yet.
        if (first == std::string::npos || first > current) {
            // No such module loaded: every module loaded so far is looked in.
            for (std::size_t m = 0; m <= current && m < modules_.size(); ++m)
                if (const Preset* f = in(m, cls, p.name)) return f;
            return nullptr;
        }
    }
    if (const Preset* f = in(first, cls, p.name)) return f;
    for (std::size_t m = 0; m <= current && m < modules_.size(); ++m)
        if (official_[m] && m != first)
            if (const Preset* f = in(m, cls, p.name)) return f;
    return nullptr;
}

// Keeps the first candidate of each kind in registration order, then reports by rank, not by which
// came first.
std::string whyNoPreset(const PresetRegistry& r, std::string_view value, std::string_view cls, std::size_t current,
                        std::size_t at) {
    const PresetName p = splitPresetName(value);
    const Preset *sameModuleLater = nullptr, *laterModule = nullptr, *notLookedIn = nullptr, *otherClass = nullptr,
                 *otherCase = nullptr;
    const std::vector<std::size_t>* same = r.named(foldedCase(p.name));
    for (const std::size_t k : same ? *same : std::vector<std::size_t>()) {
        const Preset& q = r.all()[k];
        if (q.name != p.name) {
            if (!otherCase && q.cls == cls) otherCase = &q;
            continue;
        }
        if (q.cls != cls) {
            if (!otherClass) otherClass = &q;
        } else if (q.module == current && q.order >= at) {
            if (!sameModuleLater) sameModuleLater = &q;
        } else if (q.module > current) {
            if (!laterModule) laterModule = &q;
        } else if (!notLookedIn) {
            // Left over here: right class and name, registered in time, yet in a module copyOf()
            // passes over, such as an unofficial one loaded earlier.
            notLookedIn = &q;
        }
    }
    const std::string& here = r.modules()[current];
    if (sameModuleLater)
        return "defined later in this module, at " + std::string(sameModuleLater->file) + ":" + std::to_string(sameModuleLater->line);
    if (laterModule)
        return "defined in " + r.modules()[laterModule->module] + ", which loads after " + here;
    if (notLookedIn)
        return "defined in " + r.modules()[notLookedIn->module] + " (" + std::string(notLookedIn->file) + ":" +
               std::to_string(notLookedIn->line) + "), which is not looked in from here: name it " +
               r.modules()[notLookedIn->module] + "/" + p.name;
    if (otherClass)
        return "defined only as another class: " + otherClass->cls + " at " + std::string(otherClass->file) + ":" +
               std::to_string(otherClass->line);
    if (otherCase)
        return "defined only in other letter case: \"" + otherCase->name + "\" at " + std::string(otherCase->file) + ":" +
               std::to_string(otherCase->line) + " (the game compares letter case exactly)";
    return "defined nowhere";
}

}  // namespace vantrel::game
