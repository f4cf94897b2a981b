// The command line of vantrel-cli: one table of commands, one option grammar for all of them, and
// the help and usage texts taken from the table.
#include "cli/options.h"

#include <functional>

#include "text/roff.h"

namespace vantrel::cli {

namespace {

// The result starts afresh, so the options a parser had stored before the error are dropped with
// its own result. about picks the command whose command line usageText shows; nullopt stands for
// all of them.
ParseResult usageError(std::string what, std::optional<Command> about) {
    ParseResult r;
    r.kind = ParseResult::Kind::UsageError;
    r.about = about;
    r.error = std::move(what);
    return r;
}

// A word as a message shows it: control characters as \xNN, so that none reaches the terminal.
std::string shown(const std::string& word) {
    static const char* const kHex = "0123456789abcdef";
    std::string out;
    for (const char c : word) {
        // As a signed char a byte from 128 up would be negative and count as below 32; the cast
        // lets the bytes of UTF-8 text through unchanged.
        const auto u = static_cast<unsigned char>(c);
        if (u < 32 || u == 127) {
            out += "\\x";
            // High digit first: an escape character is 27, so 27 >> 4 gives 1 and 27 & 15 gives
            // 11, and the word shows \x1b.
            out += kHex[u >> 4];
            out += kHex[u & 15];
        } else {
            out += c;
        }
    }
    return out;
}

// An option of a command: a flag, or one that takes a value as the next word or after "=", alike.
struct OptionSpec {
    const char* name;
    // Null marks a flag. Words::read puts this text after "needs" in its message, as in "--game
    // needs a folder", so it is worded as a noun.
    const char* needs = nullptr;  // for an option with a value: what it needs, for the message
    // Lets "--source=" or an empty next word through; without it an empty value gets the same
    // message as a missing one.
    bool mayBeEmpty = false;
};

// The words after a command. Options come in any order among the operands; "--" ends them, and a
// word that does not begin with "-" (or is "-" itself) is an operand.
class Words {
public:
    using OnOption = std::function<std::string(const std::string& name, const std::string& value)>;
    using OnOperand = std::function<std::string(const std::string& word)>;

    // The first error, or empty when every word was taken.
    static std::string read(const std::vector<std::string>& args, const std::vector<OptionSpec>& specs,
                            const OnOption& onOption, const OnOperand& onOperand) {
        bool optionsEnd = false;
        // args[0] is the command's own name, which parseArguments has already looked up.
        for (std::size_t i = 1; i < args.size(); ++i) {
            const std::string& a = args[i];
            std::string error;
            // optionsEnd is tested first, so a second "--" is an operand like any other word. An
            // empty word is handed on as an operand too.
            if (optionsEnd || a.empty() || a[0] != '-' || a == "-") {
                error = onOperand(a);
            } else if (a == "--") {
                optionsEnd = true;
            } else {
                // The first "=" splits the word: --out=a=b gives the name --out and the value a=b.
                // Without one, eq is npos and substr takes the whole word as the name.
                const std::size_t eq = a.find('=');
                const std::string name = a.substr(0, eq);
                const OptionSpec* spec = nullptr;
                for (const OptionSpec& s : specs)
                    if (name == s.name) spec = &s;
                if (!spec) return "unknown option \"" + shown(a) + "\"";
                std::string value;
                if (!spec->needs) {
                    if (eq != std::string::npos) return name + " takes no value";
                } else if (eq != std::string::npos) {
                    value = a.substr(eq + 1);
                } else if (i + 1 < args.size()) {
                    // The next word is the value whatever it looks like, so "--out --in-place"
                    // names a folder --in-place. The ++i keeps the loop from reading it again as a
                    // word of its own.
                    value = args[++i];
                } else {
                    return name + " needs " + spec->needs;
                }
                if (spec->needs && value.empty() && !spec->mayBeEmpty) return name + " needs " + spec->needs;
                error = onOption(name, value);
            }
            // The callbacks report trouble as text, and the first text ends the reading; the words
            // before it have already been stored by then.
            if (!error.empty()) return error;
        }
        return {};
    }
};

constexpr const char* kBothCategories = "--devices and --actors exclude each other";

// "--devices" or "--actors" into `category`; an error when the other one came before.
std::string takeCategory(const std::string& a, bool& given, Category& category) {
    // Words::read hands on no name that is missing from the specs, so anything but --devices is
    // --actors here.
    const Category c = a == "--devices" ? Category::Devices : Category::Actors;
    // The value in category does not tell whether an option set it, hence given. The same option
    // twice is accepted; "--devices --actors" is refused.
    if (given && c != category) return kBothCategories;
    given = true;
    category = c;
    return {};
}

// Changes the letters A to Z whatever the locale; other bytes, those of UTF-8 text included, stay
// as they are.
std::string lowered(std::string s) {
    for (char& c : s) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return s;
}

// What is wrong with MODULE as a module folder's own name in the game folder; empty when nothing.
// A "/" at the end, as a shell's completion writes a folder, is no part of the name.
std::string moduleNameError(std::string& m) {
    while (m.size() > 1 && m.back() == '/') m.pop_back();
    // This check runs first because the messages after it quote m as it is, without shown. By now
    // "Pistol.rte/" has become "Pistol.rte", while a lone "/" keeps its one character and is
    // refused below as a path.
    for (const char c : m)
        if (static_cast<unsigned char>(c) < 32 || c == 127)
            return "the name \"" + shown(m) + "\" holds a control character (a line break, an escape): refused";
    // Both sides are lowered, so the main module is recognised in any letter case, also where the
    // file system tells the spellings apart.
    if (lowered(m) == lowered(std::string(game::kMainModule)))
        return m + " is the main module, which modules are moved into; MODULE names another module folder, such "
                   "as Pistol.rte";
    // The backslash and the colon count on every platform, so C:Pistol.rte is refused as a path
    // too.
    if (m.find_first_of("/\\:") != std::string::npos)
        return "MODULE is the name of a module folder in the game folder, such as Pistol.rte, not a path (\"" + m +
               "\"; for another game folder: --game DIR)";
    // More than four characters means that something stands before the ending: ".rte" alone is
    // refused, and the substr never starts before the text. Pistol.RTE passes and keeps its
    // spelling.
    if (m.size() <= 4 || lowered(m.substr(m.size() - 4)) != ".rte")
        return "MODULE is the name of a module folder, which ends in .rte, such as Pistol.rte (\"" + m + "\")";
    return {};
}

ParseResult parseMove(const std::vector<std::string>& args) {
    ParseResult r;
    r.kind = ParseResult::Kind::Run;
    r.command = Command::Move;
    // o is a part of r, so what the callbacks store through it is in the result returned at the
    // end.
    MoveOptions& o = r.move;
    bool category = false;
    const std::string error = Words::read(
        args,
        {{"--devices"}, {"--actors"}, {"--game", "a folder"}, {"--index", "a file"}, {"--remove-source"},
         {"--dry-run"}, {"--force"}},
        [&](const std::string& name, const std::string& value) -> std::string {
            if (name == "--devices" || name == "--actors") return takeCategory(name, category, o.category);
            // Words::read has matched the name already, so a name added to the specs with no line
            // here would be accepted and do nothing. Given twice, --game and --index keep the last
            // value.
            if (name == "--game") o.game = value;
            if (name == "--index") o.index = value;
            if (name == "--remove-source") o.removeSource = true;
            if (name == "--dry-run") o.dryRun = true;
            if (name == "--force") o.force = true;
            return {};
        },
        [&](const std::string& word) -> std::string {
            if (!o.module.empty()) return "one MODULE.rte at a time";
            o.module = word;
            return {};
        });
    if (!error.empty()) return usageError(error, Command::Move);
    // What is required is checked after all words are read, since options and operands come in any
    // order.
    if (!category) return usageError("say --devices or --actors", Command::Move);
    if (o.module.empty()) return usageError("no MODULE.rte given", Command::Move);
    // moduleNameError takes the name by reference and cuts a "/" at its end, so r.move.module is
    // the bare folder name from here on.
    const std::string bad = moduleNameError(o.module);
    if (!bad.empty()) return usageError(bad, Command::Move);
    return r;
}

ParseResult parseConvert(const std::vector<std::string>& args) {
    ParseResult r;
    r.kind = ParseResult::Kind::Run;
    r.command = Command::Convert;
    Options& o = r.options;
    // The flags remember which options came, so that --out together with --in-place can be refused
    // after the reading, in whichever order they stood.
    bool category = false, out = false, inPlace = false;
    const std::string error = Words::read(
        args,
        {{"--devices"}, {"--actors"}, {"--source", "a folder, such as Pistol.rte/", true}, {"--out", "a folder"},
         {"--in-place"}, {"--index", "a file"}, {"--dry-run"}},
        [&](const std::string& name, const std::string& value) -> std::string {
            if (name == "--devices" || name == "--actors") return takeCategory(name, category, o.category);
            if (name == "--source") o.source = value;
            if (name == "--out") out = true, o.outDir = value;
            if (name == "--in-place") inPlace = true;
            if (name == "--index") o.index = value;
            if (name == "--dry-run") o.dryRun = true;
            return {};
        },
        [&](const std::string& word) -> std::string {
            o.files.push_back(word);
            return {};
        });
    if (!error.empty()) return usageError(error, Command::Convert);
    if (!category) return usageError("say --devices or --actors", Command::Convert);
    if (out && inPlace) return usageError("--out and --in-place exclude each other", Command::Convert);
    // The check above leaves at most one of the two true, so the order of the tests decides
    // nothing here; neither means standard output.
    o.output = out ? Output::Directory : inPlace ? Output::InPlace : Output::StandardOutput;
    if (o.files.empty()) return usageError("no FILE given", Command::Convert);
    // --dry-run does not lift this: two FILEs with --dry-run but neither --out nor --in-place are
    // still a usage error.
    if (o.output == Output::StandardOutput && o.files.size() > 1)
        return usageError("several FILEs need --out DIR or --in-place", Command::Convert);
    return r;
}

ParseResult parseCheck(const std::vector<std::string>& args) {
    ParseResult r;
    r.kind = ParseResult::Kind::Run;
    r.command = Command::Check;
    const std::string error = Words::read(
        args, {{"--game", "a folder"}},
        [&](const std::string&, const std::string& value) -> std::string {
            // The specs hold a single option, so the callback can ignore the name it is given.
            r.check.game = value;
            return {};
        },
        [&](const std::string& word) -> std::string {
            r.check.paths.push_back(word);
            return {};
        });
    if (!error.empty()) return usageError(error, Command::Check);
    // No PATH is no error: paths stays empty, which the help describes as the whole game.
    return r;
}

// The table of commands: each one's name, command lines, help and parser.
struct CommandEntry {
    // One row serves parseArguments, usageText, helpText and manualPage, so a command added to the
    // table shows up in all of them. Its options are not in the row: a new one goes into the
    // parser's specs and callback, the synopsis and the help.
    Command command;
    const char* name;
    const char* summary;  // one line for the program's help
    // A function, since the program's name goes into the line and is known at run time. The text
    // ends in a line break, and its further lines are indented by seven spaces, the width of
    // "usage: ".
    std::string (*synopsis)(const std::string& program);
    // The text must end in a line break: manualPage puts .fi right after it, and roff takes a
    // request only at the start of a line.
    std::string (*help)();
    ParseResult (*parse)(const std::vector<std::string>& args);
};

std::string convertSynopsis(const std::string& p) {
    return p + " convert (--devices | --actors) [--source FOLDER/] [--out DIR | --in-place]\n"
               "       [--index INDEX] [--dry-run] FILE...\n";
}

std::string moveSynopsis(const std::string& p) {
    return p + " move MODULE.rte (--devices | --actors) [--game DIR] [--index INDEX]\n"
               "       [--remove-source] [--dry-run] [--force]\n";
}

std::string checkSynopsis(const std::string& p) { return p + " check [--game DIR] [PATH...]\n"; }

std::string convertHelp() {
    return "convert moves item definitions into the main module as the window does with Load, \"Devices\"\n"
           "or \"Actors\" and \"GO!\": every occurrence of the source folder (the folder that holds FILE,\n"
           "followed by \"/\") becomes the target folder (Base.rte/Devices/ or Base.rte/Actors/ followed\n"
           "by the source folder), and the include line \"IncludeFile = <target><file name>\" is printed.\n"
           "An occurrence inside the target folder stays, so a second run changes nothing; a FILE with\n"
           "nothing to rewrite is left byte for byte. Warnings go to standard error.\n"
           "\n"
           "  --devices, --actors  the category folder of the target\n"
           "  --source FOLDER/     the source folder to replace, in place of the folder that holds FILE\n"
           "                       (for a definition in a subfolder of its module: --source Mod.rte/)\n"
           "  --out DIR            write DIR/<file name> for each FILE\n"
           "  --in-place           replace each FILE with its result\n"
           "                       (with neither, the result of the one FILE goes to standard output)\n"
           "  --index INDEX        append each include line to the module index INDEX unless it is there\n"
           "  --dry-run            write nothing; print a unified diff of each file and of the index\n"
           "  --                   every argument after it is a FILE\n";
}

std::string moveHelp() {
    return "move copies the module folder DIR/MODULE.rte with all its files into DIR/Base.rte/Devices/\n"
           "(or Actors/), rewrites its .ini and .lua files for the new place, appends its include lines\n"
           "(those of its Index.ini) to the index (Base.rte/Devices.ini or Actors.ini, or INDEX) and checks\n"
           "the references of the moved module; all of it or nothing. A second move finds it done.\n"
           "\n"
           "  --devices, --actors  the category folder of the target\n"
           "  --game DIR           the game folder (default: the current folder)\n"
           "  --index INDEX        the index that receives the include lines\n"
           "  --remove-source      remove DIR/MODULE.rte once everything else succeeded\n"
           "  --dry-run            write nothing; print the plan and the diffs (patch -p0 applies them)\n"
           "  --force              move even when a reference that resolves today would not after the move\n"
           "                       (the game read as the move would leave it; without --force that refuses it)\n";
}

std::string checkHelp() {
    return "check reads the game as the game reads it (its modules in load order, each from its Index.ini,\n"
           "included files in their places, blocks by their TABs, // and /* */ comments) and reports what it\n"
           "would stop at or miss in the definitions and scripts asked for: files named by FilePath,\n"
           "IncludeFile, ScriptPath and any other key naming a module path with a file extension (with the\n"
           "frames of sprites, icons, backgrounds and debris), CopyOf presets not loaded yet where they are\n"
           "copied, Require of modules not loaded yet, and the module paths in the string literals of .lua\n"
           "scripts. The game compares letter case exactly. Each finding is printed as\n"
           "\"file:line: Key = value: reason\"; the last line counts what was checked.\n"
           "\n"
           "  --game DIR  the game folder, which holds the .rte modules (default: the current folder)\n"
           "  PATH...     module folders or files in it to check (default: the whole game)\n";
}

const std::vector<CommandEntry>& commandTable() {
    // Built on the first call and kept until the program ends, so the pointers and references that
    // entryNamed and entryOf give out stay valid. The order of the rows is their order in the
    // usage, help and manual texts.
    static const std::vector<CommandEntry> table = {
        {Command::Convert, "convert", "rewrite item definitions for the main module, as the window's \"GO!\" does",
         convertSynopsis, convertHelp, parseConvert},
        {Command::Move, "move", "move a whole module folder into the main module, with its include lines",
         moveSynopsis, moveHelp, parseMove},
        {Command::Check, "check", "report every reference the game would stop at or not find", checkSynopsis,
         checkHelp, parseCheck},
    };
    return table;
}

// The name must match exactly, letter case included; null leaves it to parseArguments to report
// the word as unknown.
const CommandEntry* entryNamed(const std::string& name) {
    for (const CommandEntry& e : commandTable())
        if (name == e.name) return &e;
    return nullptr;
}

const CommandEntry& entryOf(Command c) {
    for (const CommandEntry& e : commandTable())
        if (e.command == c) return e;
    // A reference has to refer to something, so a command without a row falls back to the first
    // one, convert.
    return commandTable().front();
}

ParseResult helpOf(std::optional<Command> about) {
    ParseResult r;
    r.kind = ParseResult::Kind::Help;
    r.about = about;
    return r;
}

}  // namespace

ParseResult parseArguments(const std::vector<std::string>& args) {
    // This has to come before args[0] is read.
    if (args.empty()) return usageError("no command given", std::nullopt);
    const std::string& first = args[0];
    if (first == "--help" || first == "-h") return helpOf(std::nullopt);
    if (first == "--version" || first == "-V") {
        ParseResult r;
        r.kind = ParseResult::Kind::Version;
        return r;
    }
    // Taken before the table is searched, so a row named help would never be reached by its name.
    if (first == "help") {
        if (args.size() == 1) return helpOf(std::nullopt);
        if (args.size() > 2) return usageError("help takes one COMMAND", std::nullopt);
        if (const CommandEntry* e = entryNamed(args[1])) return helpOf(e->command);
        return usageError("no command \"" + shown(args[1]) + "\" to help with", std::nullopt);
    }
    const CommandEntry* e = entryNamed(first);
    if (!e) return usageError("unknown command \"" + shown(first) + "\"", std::nullopt);
    // The words are searched before the parser sees them, so help wins over a usage error among
    // them: "move --bogus -h" prints the help of move. Values of options are searched as well, so
    // "move --game -h" asks for help too.
    for (std::size_t i = 1; i < args.size() && args[i] != "--"; ++i)  // after "--" every word is an operand
        if (args[i] == "--help" || args[i] == "-h") return helpOf(e->command);
    return e->parse(args);
}

std::string usageText(const std::string& program, std::optional<Command> about) {
    std::string lines;
    // With about set, one row passes and its line begins with "usage: "; otherwise the first row
    // gets that and the others are indented to the same column.
    for (const CommandEntry& e : commandTable())
        if (!about || e.command == *about) lines += (lines.empty() ? "usage: " : "       ") + e.synopsis(program);
    // For move and a program called vantrel-cli this gives 'vantrel-cli help move'; without a
    // command it points to --help.
    const std::string more = about ? program + " help " + entryOf(*about).name : program + " --help";
    return lines + "Try '" + more + "' for more.\n";
}

std::string helpText(const std::string& program, std::optional<Command> about) {
    // Shared by the help of one command and that of the whole program; manualPage words the same
    // codes on its own, so a change here has to be made there too.
    static const char* const kExit =
        "Exit status: 0 when everything succeeded (check: every reference resolves), 1 when anything\n"
        "failed, 2 for a usage error.\n";
    if (about) {
        const CommandEntry& e = entryOf(*about);
        return "usage: " + e.synopsis(program) + "\n" + e.help() + "\n" + kExit;
    }
    std::string text;
    for (const CommandEntry& e : commandTable()) text += (text.empty() ? "usage: " : "       ") + e.synopsis(program);
    // help and --version are handled in parseArguments and have no rows in the table, so their
    // lines are added by hand.
    text += "       " + program + " help [COMMAND]\n       " + program + " --version\n\n";
    for (const CommandEntry& e : commandTable()) {
        std::string name = e.name;
        // Pads the name to a column of ten: convert has seven letters and gets three spaces. A
        // name of ten letters would touch its summary, and resize would cut a longer one.
        name.resize(10, ' ');
        text += "  " + name + e.summary + "\n";
    }
    text += "\n'" + program + " help COMMAND' or '" + program + " COMMAND --help' shows one command's options.\n\n" +
            kExit +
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
    return text;
}

std::string manualPage(const std::string& program) {
    std::string page = ".TH " + program + " 1 \"\" \"vantrel " + kVersion + "\" \"User Commands\"\n";
    // whatis and apropos take their entry from this section in the form "name \- description", so
    // it has to keep that shape.
    page += ".SH NAME\n" + roffText(program) +
            " \\- move game items into the main module Base.rte, and check a game folder as the game loads it\n"
            ".SH SYNOPSIS\n.nf\n";
    // Between .nf and .fi roff keeps line breaks as they are, which the two-line synopses need.
    // Texts from the table go through roffText, while the requests around them are written
    // directly.
    for (const CommandEntry& e : commandTable()) page += roffText(e.synopsis(program));
    page += roffText(program + " help [COMMAND]\n" + program + " --version\n") + ".fi\n.SH DESCRIPTION\n";
    page += roffText(program) +
            " does from the command line what Vantrel's window does one file at a time: it rewrites the\n"
            "folder references of an item's definitions for their new place in the main module and adds their\n"
            "include lines to the module's index. It works in a game folder: the folder that holds Base.rte and\n"
            "the item modules (folders named *.rte).\n.SH COMMANDS\n";
    // The subsections are made of the same synopsis and help texts that helpText prints, so the
    // manual follows a change to them by itself; the description and the examples around them are
    // written out here.
    for (const CommandEntry& e : commandTable())
        page += ".SS " + std::string(e.name) + "\n" + roffText(std::string(e.summary)) + ".\n.PP\n.nf\n" +
                roffText(e.synopsis(program)) + "\n" + roffText(e.help()) + ".fi\n";
    page += ".SH EXIT STATUS\n0 when everything succeeded (check: every reference resolves), 1 when anything failed,\n"
            "2 for a usage error.\n.SH EXAMPLES\n.nf\n" +
            roffText(program + " move Rifle.rte --devices\n" + program + " check Base.rte/Devices/Rifle.rte\n") +
            ".fi\n.SH SEE ALSO\n.BR vantrel (1)\n";
    return page;
}

}  // namespace vantrel::cli
