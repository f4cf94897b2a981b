// Game folders that look like the game's own, written from a seed; see game_folder.h.
#include "support/game_folder.h"

#include <fstream>
#include <stdexcept>

namespace vantrel::testdata {

namespace fs = std::filesystem;

namespace {

// splitmix64: the same numbers from the same seed on every machine and standard library.
class Rng {
public:
    explicit Rng(std::uint64_t seed) : s_(seed) {}
    // Each number depends on the seed and on how many were drawn before it. Adding, dropping or
    // moving a draw anywhere therefore changes everything written after it for the same seed.
    std::uint64_t next() {
        // The sum is meant to wrap round, which unsigned arithmetic defines.
        std::uint64_t z = (s_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Both ends are included: in(1, 9) takes next() % 9, which is 0 to 8, and adds 1. lo must not
    // be above hi; with hi = lo - 1 the divisor would be zero.
    int in(int lo, int hi) { return lo + static_cast<int>(next() % static_cast<std::uint64_t>(hi - lo + 1)); }

private:
    std::uint64_t s_;
};

// A text built line by line with lone LF ends, so a planted fault knows its line.
class Text {
public:
    // Returns the number of the line just added, counting from 1. The line must hold no line end
    // of its own, since the count goes up by one for each call.
    std::size_t add(const std::string& line) {
        text_ += line;
        text_ += '\n';
        return ++lines_;
    }
    const std::string& bytes() const { return text_; }

private:
    std::string text_;
    std::size_t lines_ = 0;
};

// Changes ASCII letters alone, whatever the locale, so the other bytes of a name stay as they are.
std::string lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

std::string upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

// Walks through the pool and numbers the later rounds, so different k give different names: with
// eight stems, k = 0 is Pistol, k = 8 is Pistol2 and k = 16 is Pistol3.
std::string numbered(const char* const* pool, std::size_t size, std::size_t k) {
    std::string name = pool[k % size];
    if (k >= size) name += std::to_string(k / size + 1);
    return name;
}

// The two pools share no name. A module's first item takes the module's stem and the others come
// from kItemNames, so a name in both could give two items one folder.
const char* const kModuleStems[] = {"Pistol", "Rifle", "Drone", "Bunker", "Crab", "Shotgun", "Mortar", "Jetpack"};
const char* const kItemNames[] = {"Magnum", "Carbine", "Scope", "Grenade", "Turret", "Shield", "Blaster", "Cannon"};

// The images, sounds and scripts one item has beside its definition.
constexpr std::size_t kAssetsPerItem = 7;  // Item.png, Arm000-002.png, Casing000-001.png, Fire.wav
constexpr std::size_t kBaseAssets = 9;  // with its module icon

// Writes one game folder and tallies it in g_ on the way. Each file goes through put(), which
// keeps the file and byte counts; ref() and copy() count the lines that name a file or a preset.
// One object serves for one run().
class Writer {
public:
    Writer(const fs::path& dir, const GameFolderOptions& o) : dir_(dir), o_(o), rng_(o.seed) {
        // Thrown before the divisions below and before anything is written. With at least one
        // module, definitions is at least 1 too.
        if (o.modules == 0) throw std::invalid_argument("a game folder needs at least one add-on module");
        // Raised to the number of modules so that each module gets an item.
        const std::size_t definitions = std::max(o.definitions, o.modules);
        // The size writeItem() fills each definition up to, rounded down: 10000 bytes over 4
        // definitions give 2500. It is a lower bound, as a definition whose fixed presets are
        // longer keeps its length.
        perDefinition_ = o.definitionBytes / definitions;
        const std::uint64_t assets = definitions * kAssetsPerItem + o.modules + kBaseAssets;
        // Also rounded down; asset() raises a share below 48 bytes to 48, so a small assetBytes is
        // exceeded.
        perAsset_ = o.assetBytes / assets;
    }

    GameFolder run() {
        fs::create_directories(dir_);
        // The base module comes first because it sets sparkLine_, which the planted presets of the
        // first add-on module quote.
        writeBase();
        const std::size_t definitions = std::max(o_.definitions, o_.modules);
        for (std::size_t m = 0; m < o_.modules; ++m) {
            // The remainder goes to the first modules, one each: 10 definitions over 4 modules
            // make 3, 3, 2 and 2.
            const std::size_t items = definitions / o_.modules + (m < definitions % o_.modules ? 1 : 0);
            // The module without an index is the last one; when there is a single module, that is
            // also the one with the planted faults.
            writeModule(m, items, o_.moduleWithoutIndex && m + 1 == o_.modules);
        }
        // Moves the tally out, which leaves the Writer spent.
        return std::move(g_);
    }

private:
    void put(const std::string& rel, const std::string& bytes) {
        const fs::path p = dir_ / rel;
        fs::create_directories(p.parent_path());
        // Binary mode keeps the lone LF ends and the bytes above 127 as they were built. A file
        // left by an earlier run is replaced; other leftovers in the folder stay.
        std::ofstream f(p, std::ios::binary | std::ios::trunc);
        f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // One test covers a failed open and a failed write, since either leaves the stream in a
        // failed state. It stands before the counters, so a file that failed is not counted.
        if (!f) throw std::runtime_error("cannot write " + p.string());
        ++g_.files;
        g_.bytes += bytes.size();
        // The length test keeps size() - 4 from wrapping on a short name. Index and settings files
        // end in .ini too and are counted as definitions.
        if (rel.size() > 4 && rel.compare(rel.size() - 4, 4, ".ini") == 0) {
            g_.definitions.push_back(rel);
            g_.definitionBytes += bytes.size();
        } else if (rel.size() > 4 && rel.compare(rel.size() - 4, 4, ".lua") == 0) {
            g_.scripts.push_back(rel);
        }
    }

    // An image or a sound: its format's signature, then filler up to the asset size.
    void asset(const std::string& rel) {
        const bool sound = rel.compare(rel.size() - 4, 4, ".wav") == 0;
        // The lengths are given because the RIFF head contains zero bytes, at the first of which a
        // string built from the bare literal would end. The heads are 16 and 8 bytes long.
        std::string bytes = sound ? std::string("RIFF\x24\0\0\0WAVEfmt ", 16) : std::string("\x89PNG\r\n\x1a\n", 8);
        // The type is named for std::max because perAsset_ and the literal 48 differ in type.
        const std::size_t size = std::max<std::uint64_t>(perAsset_, 48);
        while (bytes.size() < size) bytes += static_cast<char>(rng_.next() & 0xFF);
        put(rel, bytes);
    }

    // A line whose value is a live reference.
    std::size_t ref(Text& t, const std::string& line) {
        // Returns the line number as add() does, so a planted fault can be counted and located in
        // one call.
        ++g_.references;
        return t.add(line);
    }

    // Writes the icon along with the block that names it, so the reference resolves. A module
    // without an index gets neither.
    void dataModule(Text& t, const std::string& module, const std::string& name, const std::string& description) {
        t.add("DataModule");
        t.add("\tModuleName = " + name);
        t.add("\tIconFile = ContentFile");
        ref(t, "\t\tFilePath = " + module + "/ModuleIcon.png");
        t.add("\tDescription = " + description);
        t.add("\tVersion = " + std::to_string(rng_.in(1, 9)));
        t.add("");
        asset(module + "/ModuleIcon.png");
    }

    // A CopyOf line.
    std::size_t copy(Text& t, const std::string& line) {
        // Counted apart from references, because a CopyOf names a preset and not a file.
        ++g_.presets;
        return t.add(line);
    }

    void writeBase();
    void writeBaseItems();
    void writeModule(std::size_t m, std::size_t items, bool withoutIndex);
    void writeItem(const std::string& module, const std::string& item, const std::string& ini, bool first);
    void itemPresets(Text& t, const std::string& module, const std::string& item, const std::string& folder,
                     const std::string& ini, bool first);
    void plantedPresets(Text& t, const std::string& module, const std::string& ini);
    void filler(Text& t, const std::string& module, const std::string& item, const std::string& folder, std::size_t k);
    void writeScript(const std::string& module, const std::string& item, const std::string& folder);

    fs::path dir_;
    GameFolderOptions o_;
    Rng rng_;
    std::uint64_t perDefinition_ = 0, perAsset_ = 0;
    // The line in Base.rte/Materials.ini where Spark Yellow is defined. It is 0 until
    // writeBaseItems() has run.
    std::size_t sparkLine_ = 0;
    GameFolder g_;
};

void Writer::writeBase() {
    g_.modules.push_back("Base.rte");
    Text index;
    // \xE9 and \xE0 are single Latin-1 bytes, so the file is not valid UTF-8 and has to be read as
    // bytes.
    dataModule(index, "Base.rte", "Base", "Le jeu de base, \xE9l\xE9ments communs \xE0 tous les modules");
    index.add("// The categories: each file includes its items");
    ref(index, "IncludeFile = Base.rte/Materials.ini");
    // The actors before the devices: an item moved into the devices copies the dummy of the actors.
    ref(index, "IncludeFile = Base.rte/Actors.ini");
    ref(index, "IncludeFile = Base.rte/Devices.ini");
    put("Base.rte/Index.ini", index.bytes());

    Text devices;
    devices.add("///////////////////////////////////////////////////////////////////////");
    devices.add("// Doors");
    devices.add("");
    ref(devices, "IncludeFile = Base.rte/Devices/Doors/Doors.ini");
    devices.add("");
    devices.add("///////////////////////////////////////////////////////////////////////");
    devices.add("// Tools");
    devices.add("");
    ref(devices, "IncludeFile = Base.rte/Devices/Tools/Tools.ini");
    // A commented include of a file that is not written. It goes through add(), so it is neither
    // counted as a reference nor expected as a finding.
    devices.add("//IncludeFile = Base.rte/Devices/Tools/OldTools.ini");
    devices.add("");
    devices.add("///////////////////////////////////////////////////////////////////////");
    devices.add("// Add-on items moved into the base module go below");
    devices.add("");
    put("Base.rte/Devices.ini", devices.bytes());

    Text actors;
    actors.add("///////////////////////////////////////////////////////////////////////");
    actors.add("// Dummies");
    actors.add("");
    ref(actors, "IncludeFile = Base.rte/Actors/Dummy/Dummy.ini");
    actors.add("");
    put("Base.rte/Actors.ini", actors.bytes());
    writeBaseItems();
}

void Writer::writeBaseItems() {
    // What the particles are made of, and what every module copies: before the devices in the index.
    Text materials;
    materials.add("// The materials every particle is made of");
    materials.add("AddMaterial = Material");
    materials.add("\tPresetName = Bullet Metal");
    // The comment opens on this line and closes on the next, so whoever reads the file must carry
    // the comment state across the line end.
    materials.add("\tStructuralIntegrity = 60\t/* harder than it looks:");
    materials.add("\t\tthe old value was 40 */");
    materials.add("");
    sparkLine_ = materials.add("AddEffect = MOPixel");
    materials.add("\tPresetName = Base.rte/Spark Yellow");
    materials.add("\tScreenEffect = ContentFile");
    ref(materials, "\t\tFilePath = Base.rte/Effects/Glows/YellowTiny.png");
    materials.add("");
    materials.add("AddTerrainDebris = TerrainDebris");
    materials.add("\tPresetName = Base Rubble");
    materials.add("\tDebrisFile = ContentFile");
    // With three pieces the files written are Rubble000.png to Rubble002.png; there is no
    // Rubble.png itself.
    ref(materials, "\t\tFilePath = Base.rte/Terrain/Rubble.png");
    materials.add("\tDebrisPieceCount = 3");
    materials.add("");
    materials.add("AddEffect = MOSParticle");
    materials.add("\tPresetName = Base Smoke");
    materials.add("\tSpriteFile = ContentFile");
    ref(materials, "\t\tFilePath = Base.rte/Effects/Smoke.png\t// kept as .bmp, which the game takes for it");
    materials.add("\tBurstSound = SoundContainer");
    materials.add("\t\tAddSound = ContentFile");
    ref(materials, "\t\t\tFilePath = Base.rte/Sounds/Puff.wav\t// an .ogg stands for it");
    materials.add("");
    materials.add("AddPieSlice = PieSlice");
    materials.add("\tPresetName = Reload Slice");
    materials.add("\tIcon = Icon");
    materials.add("\t\tPresetName = Reload Icon");
    materials.add("\t\tFrameCount = 2");
    materials.add("\t\tBitmapFile = ContentFile");
    ref(materials, "\t\t\tFilePath = Base.rte/Menus/Reload.png");
    materials.add("\tDisabledIcon = Icon");
    materials.add("\t\tBitmapFile = ContentFile\t// an icon without frames loads nothing");
    // Goes through add() and not ref(): the icon has no FrameCount, so Unused.png is neither
    // written nor counted as a live reference.
    materials.add("\t\t\tFilePath = Base.rte/Menus/Unused.png");
    put("Base.rte/Materials.ini", materials.bytes());
    for (const char* a : {"Base.rte/Terrain/Rubble000.png", "Base.rte/Terrain/Rubble001.png",
                          "Base.rte/Terrain/Rubble002.png", "Base.rte/Effects/Smoke.bmp", "Base.rte/Sounds/Puff.ogg",
                          "Base.rte/Menus/Reload000.png", "Base.rte/Menus/Reload001.png"})
        asset(a);
    // A module the settings leave out: its index names what is not there, and nothing of it is read.
    put("Base.rte/Settings.ini", "PresetMan = PresetMan\n\tDisableMod = Broken.rte\n");
    // Broken.rte is not added to g_.modules, although put() counts its index among the files and
    // definitions. Gone.ini is not written, so it is the DisableMod line above that keeps it from
    // being a finding.
    put("Broken.rte/Index.ini", "DataModule\n\tModuleName = Broken\nIncludeFile = Broken.rte/Gone.ini\n");

    Text doors;
    doors.add("// The doors every bunker uses");
    doors.add("AddActor = ADoor");
    doors.add("\tPresetName = Door A");
    doors.add("\tSpriteFile = ContentFile");
    ref(doors, "\t\tFilePath = Base.rte/Devices/Doors/Door.png");
    doors.add("\tFrameCount = 1");
    doors.add("\tOpenSound = SoundContainer");
    doors.add("\t\tAddSound = ContentFile");
    ref(doors, "\t\t\tFilePath = Base.rte/Devices/Doors/Open.wav");
    put("Base.rte/Devices/Doors/Doors.ini", doors.bytes());

    Text tools;
    tools.add("AddDevice = HDFirearm");
    tools.add("\tPresetName = Pistol");
    tools.add("\tSpriteFile = ContentFile");
    ref(tools, "\t\tFilePath = Base.rte/Devices/Tools/Pistol.png");
    tools.add("\tFrameCount = 1");
    tools.add("\tIconFile = ContentFile");
    ref(tools, "\t\tFilePath = Base.rte/Devices/Icons/Generic.png");
    put("Base.rte/Devices/Tools/Tools.ini", tools.bytes());

    Text dummy;
    dummy.add("AddActor = AHuman");
    dummy.add("\tPresetName = Dummy");
    dummy.add("\tFGArm = Arm");
    dummy.add("\t\tPresetName = Dummy Arm FG");
    dummy.add("\t\tSpriteFile = ContentFile");
    // With a FrameCount of 2, Arm.png stands for Arm000.png and Arm001.png; a single frame, as in
    // Pistol.png above, keeps the plain name.
    ref(dummy, "\t\t\tFilePath = Base.rte/Actors/Dummy/Arm.png");
    dummy.add("\t\tFrameCount = 2");
    dummy.add("\tScriptPath = Base.rte/Actors/Dummy/Dummy.lua\t// the dummy's behaviour");
    // Counted by hand, because the ScriptPath line went through add() and not ref().
    ++g_.references;
    put("Base.rte/Actors/Dummy/Dummy.ini", dummy.bytes());
    put("Base.rte/Actors/Dummy/Dummy.lua",
        "-- The dummy stands still\nfunction Create(self)\n\tself.Health = 100;\nend\n");

    // Generic.png and Click.wav are also named by each add-on item, so they have to exist even if
    // the base module's own presets change.
    for (const char* a : {"Base.rte/Devices/Doors/Door.png", "Base.rte/Devices/Doors/Open.wav",
                          "Base.rte/Devices/Tools/Pistol.png", "Base.rte/Devices/Icons/Generic.png",
                          "Base.rte/Actors/Dummy/Arm000.png", "Base.rte/Actors/Dummy/Arm001.png",
                          "Base.rte/Effects/Glows/YellowTiny.png", "Base.rte/Sounds/Click.wav"})
        asset(a);
}

void Writer::writeModule(std::size_t m, std::size_t items, bool withoutIndex) {
    const std::string stem = numbered(kModuleStems, std::size(kModuleStems), m);
    const std::string module = stem + ".rte";
    g_.modules.push_back(module);
    std::vector<std::string> names;
    // Item 0 is named after the module and the rest use k - 1: in Pistol.rte the items are Pistol,
    // Magnum, Carbine and so on, with Magnum2 at k = 9. plantedPresets() relies on the first name
    // being the stem.
    for (std::size_t k = 0; k < items; ++k)
        names.push_back(k == 0 ? stem : numbered(kItemNames, std::size(kItemNames), k - 1));

    if (!withoutIndex) {
        Text index;
        // The literal is split after \xE7 because the "a" that follows is a hexadecimal digit and
        // would be taken into the escape.
        dataModule(index, module, stem + " Pack",
                   "Armes et outils \xAB " + stem + " \xBB, r\xE9vis\xE9s pour la version fran\xE7" "aise");
        ref(index, "\tRequire = Base.rte\t/* loaded before every add-on:");
        index.add("\t\tthe game stops without it */");
        // A block comment around a whole IncludeFile line whose file is not written; someone who
        // reads line by line without tracking comments would report it as missing.
        index.add("/* Items of older versions, kept out:");
        index.add("IncludeFile = " + module + "/Old/Old.ini");
        index.add("*/");
        index.add("");
        index.add("// Items");
        // Items 1, 4, 7 and so on get a second, commented line, such as //IncludeFile =
        // PISTOL.rte/Magnum/Magnum.ini, which is not counted.
        for (std::size_t k = 0; k < items; ++k) {
            ref(index, "IncludeFile = " + module + "/" + names[k] + "/" + names[k] + ".ini");
            // The way users leave an item out: commented, often with the module named another way.
            if (k % 3 == 1) index.add("//IncludeFile = " + upper(stem) + ".rte/" + names[k] + "/" + names[k] + ".ini");
        }
        put(module + "/Index.ini", index.bytes());
    }
    // Written for a module without an index too, since each item's script loads it.
    put(module + "/Scripts/Lib.lua", "-- Shared helpers of the " + stem + " module\nlocal Lib = {};\n\n"
                                     "function Lib.Fire(self, image)\n\tlocal spark = CreateMOPixel(\"" + stem +
                                     " Spark\", \"" + module + "\");\n\tspark.Pos = self.MuzzlePos;\n"
                                     "\tMovableMan:AddParticle(spark);\nend\n\nreturn Lib;\n");
    for (std::size_t k = 0; k < items; ++k) {
        // With an index the definition lies in the item's folder, as Rifle.rte/Rifle/Rifle.ini.
        // Without one it lies directly in the module, as Rifle.rte/Rifle.ini, while its images and
        // script stay in Rifle.rte/Rifle/.
        const std::string ini = module + "/" + names[k] + (withoutIndex ? "" : "/" + names[k]) + ".ini";
        // One item of the whole game folder, the first of the first module, takes the planted
        // faults.
        writeItem(module, names[k], ini, m == 0 && k == 0);
    }
}

void Writer::writeItem(const std::string& module, const std::string& item, const std::string& ini, bool first) {
    const std::string folder = module + "/" + item;
    Text t;
    t.add("// " + item + ": a light firearm of the " + module + " module");
    t.add("/* Its parts, as the first version had them:");
    // Gone.png is not written; it stands inside a block comment, so no finding is expected for it.
    t.add("\tFilePath = " + folder + "/Gone.png");
    t.add("*/");
    itemPresets(t, module, item, folder, ini, first);
    // These copies come before the filler and count towards the definition's size, so many of them
    // leave less filler or none.
    for (std::size_t k = 0; k < o_.copiesPerDefinition; ++k) {
        t.add("AddEffect = MOPixel");
        copy(t, "\tCopyOf = Base.rte/Spark Yellow");
        t.add("\tPresetName = " + item + " Spark Copy " + std::to_string(k));
        t.add("");
    }
    // The size is tested before each block, so the text may pass its share by less than one block.
    // k goes into the preset names and keeps them apart.
    for (std::size_t k = 0; t.bytes().size() < perDefinition_; ++k) filler(t, module, item, folder, k);
    put(ini, t.bytes());
    writeScript(module, item, folder);

    // "/Item.png" is a placeholder that the loop replaces with the item's own name, such as
    // /Magnum.png.
    for (const char* a : {"/Item.png", "/Arm000.png", "/Arm001.png", "/Arm002.png", "/Casing000.png",
                          "/Casing001.png", "/Fire.wav"}) {
        std::string name = a;
        if (name == "/Item.png") name = "/" + item + ".png";
        // itemPresets() has already recorded the finding under the same condition, so the two must
        // change together. The skipped file also skips its draws, which shifts the random content
        // of everything after it.
        if (first && o_.missingFile && name == "/Fire.wav") continue;
        // The middle frame is left out while its neighbours exist, so looking at the first or last
        // frame alone would not show the gap.
        if (first && o_.missingFrame && name == "/Arm001.png") continue;
        asset(folder + name);
    }
}

void Writer::itemPresets(Text& t, const std::string& module, const std::string& item, const std::string& folder,
                         const std::string& ini, bool first) {
    // For findings about files: the reason stays empty, and the missing file and the name on disk
    // are filled in where they differ from what the line says.
    auto finding = [&](std::size_t line, const std::string& reference, const std::string& missing,
                       const std::string& onDisk) { g_.findings.push_back({ini, line, reference, missing, onDisk, ""}); };
    t.add("AddEffect = MOSParticle");
    t.add("\tPresetName = " + item + " Casing");
    t.add("\tMass = 0." + std::to_string(rng_.in(1, 9)));
    t.add("\tSpriteFile = ContentFile");
    ref(t, "\t\tFilePath = " + folder + "/Casing.png");
    t.add("\tFrameCount = 2");
    t.add("\tSpriteOffset = Vector");
    t.add("\t\tX = -" + std::to_string(rng_.in(1, 4)));
    t.add("\t\tY = -1");
    t.add("");
    t.add("AddDevice = HDFirearm");
    copy(t, "\tCopyOf = Base.rte/Pistol");
    t.add("\tPresetName = " + item);
    t.add("\tDescription = Une arme \xE0 feu l\xE9g\xE8re.\t// shown in the buy menu");
    t.add("\tMass = " + std::to_string(rng_.in(2, 9)));
    t.add("\tSpriteFile = ContentFile");
    ref(t, "\t\tFilePath = " + folder + "/" + item + ".png");
    t.add("\tFrameCount = 1");
    t.add("\tIconFile = ContentFile");
    ref(t, "\t\tFilePath = Base.rte/Devices/Icons/Generic.png\t// the base game's icon");
    // The fault a user on Windows never sees: the module named in other letter case.
    const std::string scriptFolder = first && o_.caseDiffering ? lower(module) + folder.substr(module.size()) : folder;
    const std::string script = "\tScriptPath = " + scriptFolder + "/" + item + ".lua";
    const std::size_t scriptLine = ref(t, script);
    // substr(1) drops the leading tab, as a finding quotes the line without its indentation. The
    // last argument is the path as writeScript() really writes it.
    if (first && o_.caseDiffering) finding(scriptLine, script.substr(1), "", folder + "/" + item + ".lua");
    ref(t, "\tBitmapFile = " + folder + "/" + item + ".png");
    t.add("\tAddGib = Gib");
    t.add("\t\tGibParticle = MOPixel");
    copy(t, "\t\t\tCopyOf = Base.rte/Spark Yellow");
    t.add("\t\tCount = " + std::to_string(rng_.in(2, 8)));
    t.add("\tFireSound = SoundContainer");
    t.add("\t\tAddSound = ContentFile");
    const std::string fire = "\t\t\tFilePath = " + folder + "/Fire.wav";
    const std::size_t fireLine = ref(t, fire);
    // Here three tabs are dropped. No missing file is named, because the reference itself already
    // names it.
    if (first && o_.missingFile) finding(fireLine, fire.substr(3), "", "");
    t.add("\tReloadEndSound = SoundContainer");
    t.add("\t\tAddSound = ContentFile");
    ref(t, "\t\t\tFilePath = Base.rte/Sounds/Click.wav");
    t.add("");
    t.add("AddActor = AHuman");
    copy(t, "\tCopyOf = Base.rte/Dummy");
    t.add("\tPresetName = " + item + " Gunner");
    t.add("\tFGArm = Arm");
    copy(t, "\t\tCopyOf = Base.rte/Dummy Arm FG");
    t.add("\t\tSpriteFile = ContentFile");
    const std::string arm = "\t\t\tFilePath = " + folder + "/Arm.png";
    const std::size_t armLine = ref(t, arm);
    // The line says Arm.png but the gap is frame 1 of 3, so the missing Arm001.png is named
    // separately.
    if (first && o_.missingFrame) finding(armLine, arm.substr(3), folder + "/Arm001.png", "");
    t.add("\t\tFrameCount = 3");
    t.add("\tAddInventory = HDFirearm");
    // Copies the device defined further up in this same file, so that preset has to stay above
    // this one.
    copy(t, "\t\tCopyOf = " + module + "/" + item);
    t.add("");
    if (first) plantedPresets(t, module, ini);
}

void Writer::plantedPresets(Text& t, const std::string& module, const std::string& ini) {
    // For findings about presets: the file, the line and a reason in words, with no missing path.
    // The reference is rebuilt from the value, without the tab.
    auto finding = [&](std::size_t line, const std::string& value, const std::string& cls, const std::string& why) {
        ExpectedFinding f;
        f.file = ini, f.line = line, f.reference = "CopyOf = " + value;
        f.reason = "no " + cls + " of that name is loaded here: " + why;
        g_.findings.push_back(std::move(f));
    };
    if (o_.presetFromLaterModule) {
        // The add-on modules load in byte order of their names: the one after this module's, if any.
        std::string later;
        // Finds the smallest name above this module's: for Pistol.rte with eight modules that is
        // Rifle.rte. With nine it is Pistol2.rte, because "." sorts before "2". A single module
        // has none after it, and nothing is planted.
        for (std::size_t m = 0; m < o_.modules; ++m) {
            const std::string other = numbered(kModuleStems, std::size(kModuleStems), m) + ".rte";
            if (other > module && (later.empty() || other < later)) later = other;
        }
        if (!later.empty()) {
            const std::string stem = later.substr(0, later.size() - 4);
            t.add("AddActor = AHuman");
            // The first item of a module bears its stem and defines a Gunner, so Rifle.rte/Rifle
            // Gunner does exist and just the load order is at fault.
            const std::string value = later + "/" + stem + " Gunner";
            // copy() adds the line and hands its number straight to the finding.
            finding(copy(t, "\tCopyOf = " + value), value, "AHuman", "defined in " + later + ", which loads after " + module);
            t.add("\tPresetName = " + stem + " Gunner Copy");
            t.add("");
        }
    }
    if (o_.presetOfOtherClass) {
        // Spark Yellow is a MOPixel, while the preset that copies it here is a MOSParticle, so the
        // name matches and the class does not.
        t.add("AddEffect = MOSParticle");
        finding(copy(t, "\tCopyOf = Base.rte/Spark Yellow"), "Base.rte/Spark Yellow", "MOSParticle",
                "defined only as another class: MOPixel at Base.rte/Materials.ini:" + std::to_string(sparkLine_));
        t.add("");
    }
    if (o_.presetInOtherCase) {
        t.add("AddEffect = MOPixel");
        // One letter differs, the small "y" in yellow; class and module are right, so letter case
        // is the sole reason for this finding.
        finding(copy(t, "\tCopyOf = Base.rte/Spark yellow"), "Base.rte/Spark yellow", "MOPixel",
                "defined only in other letter case: \"Spark Yellow\" at Base.rte/Materials.ini:" +
                    std::to_string(sparkLine_) + " (the game compares letter case exactly)");
        t.add("");
    }
}

// More presets of the kind a big module holds, each with one reference.
void Writer::filler(Text& t, const std::string& module, const std::string& item, const std::string& folder,
                    std::size_t k) {
    // Even k gives a glowing pixel and odd k a casing. Either block holds one ref() and one
    // copy(), so the two counters grow together with the filler.
    if (k % 2 == 0) {
        t.add("AddEffect = MOPixel");
        t.add("\tPresetName = " + item + " Spark " + std::to_string(k));
        t.add("\tMass = 0.0" + std::to_string(rng_.in(1, 9)));
        t.add("\tLifeTime = " + std::to_string(rng_.in(50, 400)));
        t.add("\tHitsMOs = 1");
        t.add("\tGetsHitByMOs = 0");
        t.add("\tColor = Color");
        t.add("\t\tR = " + std::to_string(rng_.in(200, 255)));
        t.add("\t\tG = " + std::to_string(rng_.in(150, 230)));
        t.add("\t\tB = " + std::to_string(rng_.in(60, 140)));
        t.add("\tAtom = Atom");
        t.add("\t\tMaterial = Material");
        // Named without a module, unlike the other copies in the definitions; the material is
        // defined in Base.rte/Materials.ini.
        copy(t, "\t\t\tCopyOf = Bullet Metal");
        t.add("\t\tTrailLength = " + std::to_string(rng_.in(2, 20)));
        t.add("\tScreenEffect = ContentFile");
        ref(t, "\t\tFilePath = Base.rte/Effects/Glows/YellowTiny.png\t// a small glow");
    } else {
        t.add("AddEffect = MOSParticle");
        // Copies the casing that itemPresets() put at the top of the same file, so the filler has
        // to come after it.
        copy(t, "\tCopyOf = " + module + "/" + item + " Casing");
        t.add("\tPresetName = " + item + " Casing " + std::to_string(k));
        t.add("\t/* the same sprite, heavier */");
        t.add("\tMass = 0." + std::to_string(rng_.in(2, 9)));
        t.add("\tSpriteFile = ContentFile");
        ref(t, "\t\tFilePath = " + folder + "/Casing.png");
        t.add("\tFrameCount = 2");
    }
    t.add("");
}

void Writer::writeScript(const std::string& module, const std::string& item, const std::string& folder) {
    Text t;
    t.add("-- " + item + ": the shot and its casing");
    t.add("package.path = package.path .. \";" + module + "/?.lua\";");
    t.add("dofile(\"" + module + "/Scripts/Lib.lua\");");
    // The live paths in a script are counted by hand, three for each: this dofile, the icon and
    // the casing frame in Update.
    ++g_.references;
    t.add("local Lib = require(\"Lib\");");
    // The block comment and the commented dofile further down name scripts that are not written,
    // so they are left out of the count.
    t.add("--[[ The first version loaded");
    t.add("dofile(\"" + module + "/Scripts/Gone.lua\")");
    t.add("]]");
    t.add("");
    t.add("function Create(self)");
    t.add("\tself.casing = CreateMOSParticle(\"" + item + " Casing\", \"" + module + "\");");
    t.add("\tself.icon = \"" + folder + "/" + item + ".png\";\t-- shown while held");
    ++g_.references;
    t.add("end");
    t.add("");
    t.add("-- dofile(\"" + module + "/Scripts/Old.lua\")");
    t.add("function Update(self)");
    // This path stands in single quotes, unlike the ones above, and names the frame file
    // Casing000.png itself, because no FrameCount goes with it here.
    t.add("\tif self:IsActivated() then Lib.Fire(self, '" + folder + "/Casing000.png'); end");
    ++g_.references;
    t.add("end");
    // The same path that the item's ScriptPath line names, apart from the letter case planted
    // there.
    put(folder + "/" + item + ".lua", t.bytes());
}

}  // namespace

// Throws std::invalid_argument if no module is asked for and std::runtime_error if a file cannot
// be written; in the second case the files written so far stay in dir.
GameFolder writeGameFolder(const fs::path& dir, const GameFolderOptions& options) {
    return Writer(dir, options).run();
}

}  // namespace vantrel::testdata
