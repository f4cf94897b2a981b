// The native window's command line, its help and its manual page.
#include "app/window_command_line.h"

#include <array>

#include "text/roff.h"

#ifndef VANTREL_VERSION
#error "VANTREL_VERSION comes from the project's version (CMakeLists.txt)"
#endif

namespace vantrel::app {
namespace {

// Turns the window's arguments into a WindowCommand and builds the help text and the roff manual
// page. The reader answers version, help and usage errors itself and returns Done with an exit
// code, which leaves its caller a folder to start in or an information box to show. Both texts are
// built from the same synopsis, description and argument table. The reader compares its spellings
// by hand, so a new option has to go into the table, the synopsis and the reader's loop.
constexpr const char* kProgram = "vantrel";

struct Entry {
    const char* names;  // as the help and the page show them
    const char* text;   // one line
};

// Every argument the window takes; the help and the manual page are both made from this table.
constexpr std::array kEntries{
    Entry{"GAME_FOLDER", "the game folder to start in: the one that holds Base.rte and the modules"},
    Entry{"/ih", "show the information box and end; what follows it is not read"},
    Entry{"-V, --version", "print the version and end"},
    Entry{"-h, --help", "print this help and end"},
};

constexpr const char* kSynopsis[] = {"[GAME_FOLDER]", "/ih", "--version", "--help"};

constexpr const char* kAbout =
    "Without GAME_FOLDER the window starts in the current folder when it holds Base.rte, else in the\n"
    "folder chosen once and remembered. A folder whose name begins with '-' follows '--'.";

void hint(std::FILE* err) { std::fprintf(err, "Try '%s --help' for more.\n", kProgram); }

WindowCommand done(int code) { return {WindowCommand::Kind::Done, std::nullopt, code}; }

WindowCommand usageError(std::FILE* err, const std::string& what) {
    std::fprintf(err, "%s: %s\n", kProgram, what.c_str());
    hint(err);
    // The same 2 that the manual page's exit status section gives for a usage error.
    return done(2);
}

}  // namespace

WindowCommand readWindowCommandLine(const std::vector<std::string>& args, std::FILE* out, std::FILE* err) {
    // The first argument "/ih" wins over everything after it, as in the Win32 program.
    if (!args.empty() && args[0] == "/ih") return {WindowCommand::Kind::InfoBox, std::nullopt, 0};
    WindowCommand run;
    // True until a bare "--" is met; from then on each argument is taken as a folder name, so "--
    // -mods" gives the folder "-mods", and a second "--" would itself be the folder.
    bool options = true;
    for (const std::string& a : args) {
        if (options && a == "--") {
            options = false;
        } else if (options && (a == "--version" || a == "-V")) {
            std::fprintf(out, "%s %s\n", kProgram, VANTREL_VERSION);
            // Arguments are answered in the order given: "--version --bad" prints the version and
            // ends with 0, while "--bad --version" is a usage error.
            return done(0);
        } else if (options && (a == "--help" || a == "-h")) {
            std::fputs(windowHelpText().c_str(), out);
            // The size test on the next branch lets a lone "-" through as a folder name.
            return done(0);
        } else if (options && a.size() > 1 && a[0] == '-') {
            return usageError(err, "unknown option \"" + a + "\"");
        } else if (run.gameFolder) {
            return usageError(err, "one game folder only (got \"" + *run.gameFolder + "\" and \"" + a + "\")");
        } else {
            // An empty argument is stored too, and since the optional then holds a value, a second
            // folder after it is still refused.
            run.gameFolder = a;
        }
    }
    return run;
}

std::string windowHelpText() {
    std::string text;
    // Both prefixes are seven characters wide, so the program names line up under each other; the
    // text is empty for the first synopsis only.
    for (const char* s : kSynopsis) text += std::string(text.empty() ? "usage: " : "       ") + kProgram + " " + s + "\n";
    text += "\nStarts Vantrel's window, which moves a game item's definition into the main module Base.rte.\n";
    text += std::string(kAbout) + "\n\n";
    for (const Entry& e : kEntries) {
        std::string names = e.names;
        // Pads the names to a column of 15; the longest, "-V, --version", has 13 characters and
        // keeps two blanks. resize would also cut a longer entry, so the width must grow with the
        // table.
        names.resize(15, ' ');
        text += "  " + names + e.text + "\n";
    }
    text += "\nThe whole manual: man vantrel. Moving a whole module from the command line: vantrel-cli.\n";
    return text;
}

std::string windowManualPage() {
    // VANTREL_VERSION is joined to its neighbours as adjacent literals, so the build must define
    // it as a quoted string.
    std::string page = std::string(".TH ") + kProgram + " 1 \"\" \"vantrel " VANTREL_VERSION "\" \"User Commands\"\n";
    page += ".SH NAME\n" + roffText(kProgram) + " \\- the window that moves a game item's definition into the main module\n";
    // No-fill mode keeps each synopsis on its own line until .fi; without it roff would run them
    // together into a paragraph.
    page += ".SH SYNOPSIS\n.nf\n";
    for (const char* s : kSynopsis) page += roffText(std::string(kProgram) + " " + s + "\n");
    page += ".fi\n.SH DESCRIPTION\n";
    page += roffText("The game keeps its content in module folders named *.rte; its main module is Base.rte. "
                 "vantrel starts the window that rewrites an item's definition (.ini), written for its own module "
                 "folder, for its place in Base.rte, and gives the include line the module's index needs.\n");
    page += ".PP\n" + roffText(std::string(kAbout) + "\n");
    page += ".SH OPTIONS\n";
    // The table's texts carry no full stop because the help prints them bare; the page adds one
    // here.
    for (const Entry& e : kEntries) page += ".TP\n.B " + roffText(e.names) + "\n" + roffText(std::string(e.text) + ".\n");
    page += ".SH ENVIRONMENT\n.TP\n.B VANTREL_EDITOR\n" +
            roffText("the text editor \"*Device*\" opens the index in; without it, the desktop's (xdg-open).\n");
    page += ".TP\n.B DISPLAY\n" + roffText("the X display the window shows on (or WAYLAND_DISPLAY).\n");
    page += ".SH EXIT STATUS\n" + roffText("0 when the window was closed, 1 when there is no display, 2 for a usage "
                                       "error or a GAME_FOLDER that is no folder.\n");
    page += ".SH SEE ALSO\n.BR vantrel\\-cli (1)\n";
    return page;
}

}  // namespace vantrel::app
