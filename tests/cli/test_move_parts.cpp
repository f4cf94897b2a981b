// The move's parts on their own: which include lines a module's index gives, and the move where the
// file system ignores letter case (as on Windows), and a move whose index cannot be saved, run on a
// scratch game folder through the library.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "cli_game.h"
#include "cli/definition_scan.h"
#include "cli/module_index.h"
#include "cli/move.h"
#include "platform/posix/posix_file_system.h"

namespace fs = std::filesystem;
using namespace vantrel;

namespace {

TEST(ModuleIndex, IncludeValuesSkipCommentsAndTakeValuesAsWritten) {
    const std::string text =
        "DataModule\n\tModuleName = Arms\n\tIncludeFile = Arms.rte/Inner.ini\n"
        "// IncludeFile = Arms.rte/Old.ini\n  //IncludeFile = Arms.rte/Older.ini\n"
        "/* IncludeFile = Arms.rte/Gone.ini\nIncludeFile = Arms.rte/Gone2.ini */ IncludeFile = Arms.rte/After.ini\n"
        "IncludeFile=Arms.rte/Tight.ini\r\nIncludeFile = Arms.rte/Commented.ini // the rounds\n"
        "IncludeFiles = Arms.rte/NotTheKey.ini\nIncludeFile = \n";
    EXPECT_EQ(cli::includeValues(text), (std::vector<std::string>{"Arms.rte/Inner.ini", "Arms.rte/After.ini",
                                                                  "Arms.rte/Tight.ini", "Arms.rte/Commented.ini"}));
}

TEST(ModuleIndex, FoldLetterCase) {
    struct Case {
        std::string text, folded;
    };
    for (const Case& c : std::vector<Case>{{"arms.rte/a ARMS.RTE/b Arms.rte/c", "Arms.rte/a Arms.rte/b Arms.rte/c"},
                                           {"xarms.rte/ arms.rtex/ arms.rte", "xArms.rte/ arms.rtex/ arms.rte"},
                                           {"", ""}}) {
        std::string t = c.text;
        cli::foldLetterCase(t, "Arms.rte/");
        EXPECT_EQ(t, c.folded) << c.text;
    }
}

using cli_test::readAll;
using cli_test::writeAll;

// The places where a definition names the module's folder in other letter case, found the same with their lines
// however the text comes in pieces (a place cut by a piece's end, on the first and the last line), and no other
// place: the exact spelling, a name that only ends like it, other folders.
TEST(ModuleIndex, LetterCaseScanFindsTheSamePlacesInEveryCutting) {
    const std::string text = "ARMS.rte/a.png\n\tFilePath = Arms.rte/b.png\n\tX = BigArms.rte/c\n"
                             "\tY = arms.RTE/d\tZ = Base.rte/e/\n\n\t\tW = aRmS.rTe/";
    auto scan = [&](std::size_t cut) {
        cli::LetterCaseScan s("Arms.rte/", "f");
        for (std::size_t at = 0; at < text.size(); at += cut) s.feed(std::string_view(text).substr(at, cut));
        std::string lines;
        for (const std::string& f : s.found) lines += f.substr(0, f.find(" differs")) + "\n";
        return lines;
    };
    // "BigArms.rte/" holds "Arms.rte/" exactly; "gArms.rte/" is no other spelling of it.
    const std::string expected = "f:1: \"ARMS.rte/\"\nf:4: \"arms.RTE/\"\nf:6: \"aRmS.rTe/\"\n";
    for (std::size_t cut = 1; cut <= text.size(); ++cut) ASSERT_EQ(scan(cut), expected) << "pieces of " << cut;
}

// The module named as it is spelt on disk or in other letters: the copy takes the disk's spelling.
TEST(MoveIgnoringCase, ReferencesInOtherLetterCaseAreRewrittenAndReported) {
    for (const char* typed : {"Arms.rte", "aRMS.RTE"}) {
        SCOPED_TRACE(typed);
        const fs::path game = fs::temp_directory_path() / ("vantrel-move-case-" + std::to_string(::getpid()));
        fs::remove_all(game);
        writeAll(game / "Base.rte/Devices.ini", "IncludeFile = Base.rte/Devices/Shells.ini\n");
        writeAll(game / "Arms.rte/Index.ini", "DataModule\nIncludeFile = arms.rte/Gun.ini\n");
        writeAll(game / "Arms.rte/Gun.ini", "A = Arms.rte/a.png\n\tB = ARMS.rte/b.png\n");
        platform::posix::PosixFileSystem files;
        cli::MoveHost host;
        host.fs = &files;
        host.namesIgnoreCase = true;
        host.out = std::tmpfile();
        host.err = std::tmpfile();
        cli::MoveOptions o;
        o.module = typed;
        o.game = game.string();
        EXPECT_EQ(cli::runMove("vantrel-cli", o, host), 0);
        EXPECT_EQ(std::vector<fs::path>(fs::directory_iterator(game / "Base.rte/Devices"), fs::directory_iterator()),
                  std::vector<fs::path>{game / "Base.rte/Devices/Arms.rte"});
        EXPECT_EQ(readAll(game / "Base.rte/Devices/Arms.rte/Gun.ini"),
                  "A = Base.rte/Devices/Arms.rte/a.png\n\tB = Base.rte/Devices/Arms.rte/b.png\n");
        EXPECT_EQ(readAll(game / "Base.rte/Devices.ini"),
                  "IncludeFile = Base.rte/Devices/Shells.ini\nIncludeFile = Base.rte/Devices/Arms.rte/Gun.ini\n");
        std::rewind(host.err);
        std::string out(1 << 16, '\0');
        out.resize(std::fread(out.data(), 1, out.size(), host.err));
        EXPECT_NE(
            out.find("Gun.ini:2: \"ARMS.rte/\" differs from the module's folder \"Arms.rte/\" only in letter case; "
                     "rewritten, as the file system ignores letter case"),
            std::string::npos)
            << out;
        std::fclose(host.out);
        std::fclose(host.err);
        fs::remove_all(game);
    }
}

// A big definition, rewritten as it is read in parts of a megabyte: the copy is what one reading of the whole
// file gives (kept, rewritten and other-case occurrences on lines that fall at every place of the parts), the
// letter-case reports name their lines, and so with a line of many megabytes among them.
TEST(MoveBig, ADefinitionRewrittenInPartsIsWhatOneReadingGives) {
    std::string lines;
    std::vector<std::string> reports;
    for (int i = 0; lines.size() < (std::size_t{21} << 20); ++i) {
        lines += "\tFilePath = Arms.rte/Gun" + std::to_string(i) + ".png\t// Base.rte/Devices/Arms.rte/kept\n";
        if (i % 9973 == 0) {
            lines += "\tB = ARMS.rte/odd.png\r\n";
            reports.push_back(":" + std::to_string(3 + i + i / 9973) + ": \"ARMS.rte/\"");
        }
    }
    const std::string longLine = "X = " + std::string(std::size_t{9} << 20, 'y') + " Arms.rte/tail.png\n";
    for (const std::string& text : {lines, lines + longLine + lines.substr(0, 1000)}) {
        SCOPED_TRACE(text.size());
        const fs::path game = fs::temp_directory_path() / ("vantrel-move-big-" + std::to_string(::getpid()));
        fs::remove_all(game);
        writeAll(game / "Base.rte/Devices.ini", "");
        writeAll(game / "Arms.rte/Big.ini", "// the arsenal\n" + text);
        platform::posix::PosixFileSystem files;
        cli::MoveHost host;
        host.fs = &files;
        host.out = std::tmpfile();
        host.err = std::tmpfile();
        cli::MoveOptions o;
        o.module = "Arms.rte";
        o.game = game.string();
        ASSERT_EQ(cli::runMove("vantrel-cli", o, host), 0);
        EXPECT_TRUE(readAll(game / "Base.rte/Devices/Arms.rte/Big.ini") ==
                    cli::replaceKeepingTail("// the arsenal\n" + text, "Arms.rte/", "Base.rte/Devices/Arms.rte/",
                                            "Base.rte/Devices/"));
        std::rewind(host.err);
        std::string out(1 << 16, '\0');
        out.resize(std::fread(out.data(), 1, out.size(), host.err));
        for (const std::string& r : reports) EXPECT_NE(out.find("Big.ini" + r), std::string::npos) << r;
        std::fclose(host.out);
        std::fclose(host.err);
        fs::remove_all(game);
    }
}

// The POSIX file system whose saves fail at their last step, as a full disk or a lost drive would
// make them: the file that was to replace the index never takes its place.
class SavesFail : public platform::posix::PosixFileSystem {
public:
    platform::FileError moveReplacing(const std::string& from, const std::string& to) override {
        // The move's mark in its copy is no save.
        if (to.size() > 13 && to.compare(to.size() - 13, 13, ".vantrel-move") == 0)
            return PosixFileSystem::moveReplacing(from, to);
        return full();
    }
    platform::FileError replaceKeeping(const std::string&, const std::string&) override { return full(); }

private:
    static platform::FileError full() { return {platform::FileErrorKind::DiskFull, "No space left on device"}; }
};

TEST(MoveFailing, AnIndexThatCannotBeSavedAfterTheRenameUndoesTheMove) {
    const fs::path game = fs::temp_directory_path() / ("vantrel-move-save-" + std::to_string(::getpid()));
    fs::remove_all(game);
    const std::string index = "// Devices\nIncludeFile = Base.rte/Devices/Shells.ini\n";
    writeAll(game / "Base.rte/Devices.ini", index);
    writeAll(game / "Arms.rte/Index.ini", "DataModule\n\tModuleName = Arms\nIncludeFile = Arms.rte/Gun/Gun.ini\n");
    writeAll(game / "Arms.rte/Gun/Gun.ini", "AddDevice = HDFirearm\n\tScriptPath = Arms.rte/Gun/Gun.lua\n");
    writeAll(game / "Arms.rte/Gun/Gun.lua", "dofile(\"Arms.rte/Gun/Lib.lua\")\n");
    writeAll(game / "Arms.rte/Gun/Gun.png", std::string("\x89PNG\r\n\x1a\n\0\0", 10));
    auto tree = [&] {
        std::vector<std::pair<std::string, std::string>> t;
        for (const auto& e : fs::recursive_directory_iterator(game))
            t.emplace_back(fs::relative(e.path(), game).string(), e.is_regular_file() ? readAll(e.path()) : "");
        std::sort(t.begin(), t.end());
        return t;
    };
    const auto before = tree();
    SavesFail files;
    cli::MoveHost host;
    host.fs = &files;
    host.out = std::tmpfile();
    host.err = std::tmpfile();
    std::vector<std::string> steps;
    host.atStep = [&](const std::string& s) { steps.push_back(s); };
    for (const bool removeSource : {false, true}) {
        cli::MoveOptions o;
        o.module = "Arms.rte";
        o.game = game.string();
        o.removeSource = removeSource;
        steps.clear();
        EXPECT_EQ(cli::runMove("vantrel-cli", o, host), 1);
        EXPECT_NE(std::find(steps.begin(), steps.end(), "renamed"), steps.end()) << "it failed before the rename";
        EXPECT_EQ(tree(), before) << "the move is not undone (or left something behind)";
    }
    std::rewind(host.err);
    std::string err(4096, '\0');
    err.resize(std::fread(err.data(), 1, err.size(), host.err));
    EXPECT_NE(err.find("Devices.ini: cannot save the index: No space left on device"), std::string::npos) << err;
    std::fclose(host.out);
    std::fclose(host.err);
    fs::remove_all(game);
}

}  // namespace
