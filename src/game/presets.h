// The presets the game has loaded: each of a class and a name in the module that defined it,
// registered when its whole block has been read, and found by CopyOf as the game finds it.
#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vantrel::game {

struct Preset {
    std::string cls, name;  // "HDFirearm", "Rifle"
    std::size_t module = 0; // its place in the load order
    std::string_view file;  // kept by the registry, one copy for all the presets of a file
    std::size_t line = 0;
    std::size_t frames = 0;  // its FrameCount, its own or taken over through CopyOf; 0: none
    std::size_t order = 0;   // when it was registered
};

// A CopyOf value split as the game reads it: "M.rte/Name" or "M/Name" name module M (its letter
// case and ".rte" aside), else only a name.
struct PresetName {
    std::string module;  // folded, with ".rte"; empty: none named
    std::string name;
};
PresetName splitPresetName(std::string_view value);

// A PresetName written "M.rte/Name" is stored as "Name".
std::string_view storedPresetName(std::string_view value);

class PresetRegistry {
public:
    PresetRegistry() = default;
    PresetRegistry(const PresetRegistry&) = delete;  // its presets name files it keeps
    PresetRegistry& operator=(const PresetRegistry&) = delete;
    // The modules in load order (their folders' names) and which are official.
    void setModules(std::vector<std::string> modules, std::vector<bool> official);
    std::size_t addModule(const std::string& name, bool official);
    const std::vector<std::string>& modules() const { return modules_; }

    const Preset& add(Preset p);
    // A file's path kept for the presets registered from it.
    std::string_view fileName(std::string_view path);
    // What CopyOf = value (under an object of class cls) finds while module `current` is read.
    const Preset* copyOf(std::string_view value, std::string_view cls, std::size_t current) const;
    // Every preset registered, in order.
    const std::vector<Preset>& all() const { return all_; }
    // Every preset of that name in letter case folded, any class, in order.
    const std::vector<std::size_t>* named(const std::string& foldedName) const;
    // A module by its name as CopyOf writes it (folded, with ".rte"); npos when none.
    std::size_t moduleNamed(const std::string& folded) const;

private:
    // A module's presets by class and name: open addressing over indexes into all_, so neither a look-up nor
    // a registration makes a key of its own (a definition of 100 MB registers a hundred thousand presets).
    struct Slots {
        std::vector<std::size_t> slot;  // index in all_ + 1; 0: empty
        std::size_t used = 0;
    };
    static std::size_t keyHash(std::string_view cls, std::string_view name);
    // The slot holding that class and name, else the empty one where it would go; npos when s has none.
    std::size_t probe(const Slots& s, std::string_view cls, std::string_view name) const;
    const Preset* in(std::size_t module, std::string_view cls, std::string_view name) const;
    std::vector<std::string> modules_;
    std::vector<std::string> folded_;
    std::vector<bool> official_;
    std::vector<Slots> byModule_;
    std::vector<Preset> all_;
    std::deque<std::string> fileNames_;  // a deque: the names stay where they are as it grows
    // Built when first asked for: only a preset not found needs it.
    mutable std::unordered_map<std::string, std::vector<std::size_t>> byFoldedName_;
    mutable std::size_t indexed_ = 0;
};

// Why CopyOf = value (class cls, read in module `current` at preset order `at`) found nothing, as
// the registry stands when everything is loaded.
std::string whyNoPreset(const PresetRegistry& r, std::string_view value, std::string_view cls, std::size_t current,
                        std::size_t at);

}  // namespace vantrel::game
