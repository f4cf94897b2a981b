// Writes game folders that look like the game's own (modules with their index, items in subfolders
// with images, sounds and scripts beside them, presets copied within and across modules, icons,
// debris, image and sound files the game takes for each other, a disabled module), with known faults
// planted on request.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace vantrel::testdata {

struct GameFolderOptions {
    std::size_t modules = 2;            // add-on modules X.rte besides Base.rte
    std::size_t definitions = 6;        // item definition files over all add-on modules (at least one each)
    std::uint64_t definitionBytes = 0;  // their total size, reached with more presets (0: as they come)
    std::uint64_t assetBytes = 0;       // the images' and sounds' total size (0: a few dozen bytes each)
    std::uint64_t seed = 1;
    std::size_t copiesPerDefinition = 0;  // presets more in each item definition that copy one of the main module
    // The last add-on module has no Index.ini: its definitions lie at its top, their files in subfolders.
    bool moduleWithoutIndex = false;
    // Faults, each planted in the first add-on module's first item and listed in GameFolder::findings.
    bool missingFile = false;    // its fire sound is referenced but not there
    bool caseDiffering = false;  // its script is referenced with the module's name in other letter case
    bool missingFrame = false;   // the second frame of its arm sprite is not there
    // Presets the game would not find where they are copied (each planted in the first add-on module's
    // first item): one defined in an add-on module the game loads later, one of another class, one
    // named in other letter case.
    bool presetFromLaterModule = false;
    bool presetOfOtherClass = false;
    bool presetInOtherCase = false;
};

// A reference that does not resolve, as a checker should find it.
struct ExpectedFinding {
    std::string file;       // the definition, relative to the game folder ("Pistol.rte/Pistol/Pistol.ini")
    std::size_t line = 0;   // 1-based
    std::string reference;  // "Key = value" as written
    std::string missing;    // for a sprite's frame: the frame that is not there; else empty
    std::string onDisk;     // for a letter-case difference: the exact path on disk; else empty
    std::string reason;     // for a preset: why the game does not find it, as the check words it; else empty
};

struct GameFolder {
    std::vector<std::string> modules;      // "Base.rte", then the add-on modules
    std::vector<std::string> definitions;  // every .ini written, relative to the game folder
    std::vector<std::string> scripts;      // every .lua written
    // Live references written: values of .ini lines (a sprite with its frames counts once) and
    // module paths in .lua string literals; commented lines and preset names are not counted.
    std::size_t references = 0;
    std::size_t presets = 0;  // CopyOf lines the game reads
    std::size_t files = 0;
    std::uint64_t bytes = 0;
    std::uint64_t definitionBytes = 0;
    std::vector<ExpectedFinding> findings;  // empty unless faults were planted
};

// Writes the game folder into dir (created if need be) and tells what it holds.
GameFolder writeGameFolder(const std::filesystem::path& dir, const GameFolderOptions& options);

}  // namespace vantrel::testdata
