// Parsing the command line of vantrel-cli.
#include "cli/options.h"

namespace vantrel::cli {

namespace {

// Only kind and error are set; options and move keep their defaults. Callers return this at once,
// so parsing ends at the first fault and later words are not looked at.
ParseResult usageError(std::string what) {
    ParseResult r;
    r.kind = ParseResult::Kind::UsageError;
    r.error = std::move(what);
    return r;
}

constexpr const char* kBothCategories = "--devices and --actors exclude each other";

// "--devices" or "--actors" into `category`; false when the other one came before.
bool takeCategory(const std::string& a, bool& given, Category& category) {
    // Any word but "--devices" counts as Actors here, so the callers compare the word with both
    // options before they call.
    const Category c = a == "--devices" ? Category::Devices : Category::Actors;
    // The category holds Devices before any option is seen, so it is compared only once one was
    // given. "--devices --devices" passes, "--devices --actors" does not.
    if (given && c != category) return false;
    given = true;
    category = c;
    return true;
}

// A module folder's own name: no folder of its own, no control characters, ending in .rte.
bool moduleName(const std::string& m) {
    // More than four characters leaves at least one before ".rte", and keeps the subtraction for
    // the ending below from wrapping around.
    if (m.size() <= 4 || m.find_first_of("/\\:") != std::string::npos || m == "Base.rte") return false;
    // The cast matters where char is signed: bytes of a UTF-8 name from 128 up would be negative
    // there, and be refused as less than 32.
    for (const char c : m)
        if (static_cast<unsigned char>(c) < 32 || c == 127) return false;
    std::string ext = m.substr(m.size() - 4);
    // Only A to Z are folded, whatever the locale, and only in this copy: "Pistol.RTE" passes and
    // stays spelled as typed.
    for (char& c : ext) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return ext == ".rte";
}

// Reads the words after "move", which is args[0]. Options and the module name may come in any
// order, so what is required is checked only after the loop.
ParseResult parseMove(const std::vector<std::string>& args) {
    ParseResult r;
    r.kind = ParseResult::Kind::Run;
    r.command = ParseResult::Command::Move;
    MoveOptions& o = r.move;
    // Whether a category was given needs a flag of its own, since o.category starts as Devices and
    // cannot show that the option is absent.
    bool category = false, optionsEnd = false;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Takes the following word as the value, whatever it begins with, and advances i so that
        // the loop does not read it again. A missing or empty word fails. There is no "=" form
        // here: "--game=DIR" ends as an unknown option.
        auto next = [&](std::string& v) {
            if (i + 1 >= args.size() || args[i + 1].empty()) return false;
            v = args[++i];
            return true;
        };
        // An empty word lands here too and leaves the module empty, so alone it is reported as no
        // module given. A lone "-" goes on to the unknown options, unlike in convert.
        if (optionsEnd || a.empty() || a[0] != '-') {
            if (!o.module.empty()) return usageError("one MODULE.rte at a time");
            o.module = a;
        } else if (a == "--") {
            // From here on a leading "-" is part of a name: "-- -x.rte" gives the module "-x.rte".
            optionsEnd = true;
        } else if (a == "--devices" || a == "--actors") {
            if (!takeCategory(a, category, o.category)) return usageError(kBothCategories);
        } else if (a == "--game") {
            if (!next(o.game)) return usageError("--game needs the game folder");
        } else if (a == "--index") {
            // Read into a plain string first, so that o.index stays unset unless a value was
            // really given.
            std::string v;
            if (!next(v)) return usageError("--index needs a file");
            o.index = v;
        } else if (a == "--remove-source") {
            o.removeSource = true;
        } else if (a == "--dry-run") {
            o.dryRun = true;
        } else {
            return usageError("unknown option \"" + a + "\"");
        }
    }
    if (!category) return usageError("say --devices or --actors");
    if (o.module.empty()) return usageError("no MODULE.rte given");
    if (!moduleName(o.module))
        return usageError("MODULE is the name of a module folder in the game folder, such as Pistol.rte");
    return r;
}

// The convert command's words after "convert".
ParseResult parseConvert(const std::vector<std::string>& args) {
    // The command is not set because ParseResult starts with Convert.
    ParseResult r;
    r.kind = ParseResult::Kind::Run;
    Options& o = r.options;
    // Both output choices are only noted while reading, so that their conflict is found in
    // whichever order they come.
    bool category = false, out = false, inPlace = false, optionsEnd = false;
    // Declared outside the loop because the value lambda captures it and steps over the word it
    // takes.
    std::size_t i = 0;
    // Takes the value of an option that needs one, as the next word or after "=".
    auto value = [&](const std::string& arg, const std::string& name, std::optional<std::string>& v) -> bool {
        // The callers have checked with named() that a longer word has "=" right after the name.
        // For "--out=dir" the name has 5 characters, so the value starts at 6: "dir".
        if (arg.size() > name.size()) {
            v = arg.substr(name.size() + 1);
        } else {
            if (i + 1 >= args.size()) return false;
            v = args[++i];
        }
        return true;
    };
    // Searching backwards from position 0 tests the start of the word only. The "=" belongs to the
    // match, so "--output" is not taken for "--out".
    auto named = [](const std::string& arg, const std::string& name) {
        return arg == name || arg.rfind(name + "=", 0) == 0;
    };
    for (i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        // A lone "-" is kept as a file name rather than refused as an option.
        if (optionsEnd || a.empty() || a[0] != '-' || a == "-") {
            o.files.push_back(a);
            continue;
        }
        if (a == "--") {
            optionsEnd = true;
        } else if (a == "--devices" || a == "--actors") {
            if (!takeCategory(a, category, o.category)) return usageError(kBothCategories);
        } else if (named(a, "--source")) {
            // Fails only when no word follows; "--source=" is accepted and leaves the source set
            // but empty, where --out and --index refuse an empty value.
            if (!value(a, "--source", o.source)) return usageError("--source needs a folder, such as Pistol.rte/");
        } else if (named(a, "--out")) {
            std::optional<std::string> dir;
            // The value is looked at only after it was taken, so the optional is filled whenever
            // it is dereferenced.
            if (!value(a, "--out", dir) || dir->empty()) return usageError("--out needs a folder");
            out = true;
            o.outDir = *dir;
        } else if (a == "--in-place") {
            inPlace = true;
        } else if (named(a, "--index")) {
            if (!value(a, "--index", o.index) || o.index->empty()) return usageError("--index needs a file");
        } else if (a == "--dry-run") {
            o.dryRun = true;
        } else {
            return usageError("unknown option \"" + a + "\"");
        }
    }
    if (!category) return usageError("say --devices or --actors");
    if (out && inPlace) return usageError("--out and --in-place exclude each other");
    // Both flags together were refused above, so the order of this choice does not matter.
    o.output = out ? Output::Directory : inPlace ? Output::InPlace : Output::StandardOutput;
    if (o.files.empty()) return usageError("no FILE given");
    // Standard output receives the result of one file. The limit holds with --dry-run as well.
    if (o.output == Output::StandardOutput && o.files.size() > 1)
        return usageError("several FILEs need --out DIR or --in-place");
    return r;
}

}  // namespace

// Help is looked for before anything else, so "move --bad --help" gives the help and not a usage
// error. Even a word standing where an option's value belongs counts.
ParseResult parseArguments(const std::vector<std::string>& args) {
    for (const std::string& a : args) {
        if (a == "--") break;  // after it every argument is a FILE
        if (a == "--help" || a == "-h") {
            ParseResult help;
            help.kind = ParseResult::Kind::Help;
            return help;
        }
    }
    // Must come before args[0] is read below.
    if (args.empty()) return usageError("no command given");
    if (args[0] == "move") return parseMove(args);
    if (args[0] != "convert") return usageError("unknown command \"" + args[0] + "\"");
    return parseConvert(args);
}

namespace {

// The command lines of the three commands, as both the short usage and the help begin.
std::string commandLines(const std::string& program) {
    // Ends with a line break, so both callers can append their own text directly.
    return "usage: " + program +
           " convert (--devices | --actors) [--source FOLDER/] [--out DIR | --in-place]\n"
           "       [--index INDEX] [--dry-run] FILE...\n"
           "       " +
           program +
           " move MODULE.rte (--devices | --actors) [--game DIR] [--index INDEX]\n"
           "       [--remove-source] [--dry-run]\n"
           "       " +
           program + " check [--game DIR] [PATH...]\n";
}

}  // namespace

std::string usageText(const std::string& program) {
    return commandLines(program) + "Try '" + program + " --help' for more.\n";
}

std::string helpText(const std::string& program) {
    // The text is split wherever the program name goes in: neighbouring literals join by
    // themselves, but a string has to be added with +.
    return commandLines(program) +
           "\n"
           "convert moves item definitions into the main module as the window does with Load, \"Devices\"\n"
           "or \"Actors\" and \"GO!\": every occurrence of the source folder (the folder that holds FILE,\n"
           "followed by \"/\") becomes the target folder (Base.rte/Devices/ or Base.rte/Actors/ followed\n"
           "by the source folder), and the include line \"IncludeFile = <target><file name>\" is printed.\n"
           "An occurrence that already ends the target stays; a FILE with nothing to rewrite is left as it is.\n"
           "\n"
           "  --devices, --actors  the category folder of the target\n"
           "  --source FOLDER/     the source folder to replace, in place of the folder that holds FILE\n"
           "                       (for a definition in a subfolder of its module: --source Mod.rte/)\n"
           "  --out DIR            write DIR/<file name> for each FILE\n"
           "  --in-place           replace each FILE with its result\n"
           "                       (with neither, the result of the one FILE goes to standard output)\n"
           "  --index INDEX        append each include line to the module index INDEX unless it is there\n"
           "  --dry-run            write nothing; print a unified diff of each file and of the index\n"
           "  --                   every argument after it is a FILE\n"
           "  --help               this text\n"
           "\n"
           "move copies the module folder DIR/MODULE.rte with all its files into DIR/Base.rte/Devices/\n"
           "(or Actors/), rewrites its .ini and .lua files for the new place, appends its include lines\n"
           "(those of its Index.ini) to the index (Base.rte/Devices.ini or Actors.ini, or INDEX) and checks\n"
           "the references of the moved module; all of it or nothing. A second move finds it done.\n"
           "  --game DIR           the game folder (default: the current folder)\n"
           "  --remove-source      remove DIR/MODULE.rte once everything else succeeded\n"
           "  --dry-run            write nothing; print the plan and the diffs (patch -p0 applies them)\n"
           "\n"
           "check looks up every file the .ini and .lua files under DIR (or under each PATH) name, and\n"
           "prints each reference that names no file, or names one only in other letter case.\n"
           "\n"
           "Exit status: 0 when everything succeeded (check: every reference resolves), 1 when anything\n"
           "failed, 2 for a usage error.\n"
           "\n"
           "Example, in the game folder:\n"
           "  " +
           program +
           " move Rifle.rte --devices\n"
           "  IncludeFile = Base.rte/Devices/Rifle.rte/Rifle/Rifle.ini (added)\n"
           "  " +
           program +
           " convert --devices --out Base.rte/Devices/Pistol.rte --index Base.rte/Devices.ini \\\n"
           "      Pistol.rte/Pistol.ini\n"
           "  IncludeFile = Base.rte/Devices/Pistol.rte/Pistol.ini (added)\n";
}

}  // namespace vantrel::cli
