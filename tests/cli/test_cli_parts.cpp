// The command's parts on their own: the keep rule over the window's replacer against the rule on
// the whole text, the index rule, the unified diff (applied back with patch) and the argument rules.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "cli/index_rule.h"
#include "cli/options.h"
#include "cli/definition_scan.h"
#include "cli/unified_diff.h"
#include "workflow/replace.h"

using namespace vantrel;
using namespace vantrel::cli;

namespace {

// Runs the replacer as a stream: the pieces go in one by one, the sink collects what comes out,
// and finish() ends the run before the result is read. The sink answers true to mean "go on";
// AFailedWriteStopsIt covers the other answer.
std::string streamed(const std::vector<std::string_view>& pieces, const std::string& search, const std::string& repl,
                     const std::string& keep = {}) {
    std::string out;
    KeptTailReplace r(search, repl, keep, [&out](std::string_view p) {
        out.append(p);
        return true;
    });
    // EXPECT rather than ASSERT, because gtest's fatal checks need a function that returns void
    // and this one returns the text.
    for (std::string_view p : pieces) EXPECT_TRUE(r.feed(p));
    EXPECT_TRUE(r.finish());
    return out;
}

// The keep rule on a whole text, written plainly: left to right, an occurrence that lies inside an
// occurrence of the whole target (keep, then search) stays, and so does one that starts inside a
// target kept so; the window's replacer resumes one byte after an occurrence it keeps.
std::string keptPlainly(const std::string& text, const std::string& search, const std::string& repl,
                        const std::string& keep) {
    // An empty search would be found at p each time, and p would never move on, so the loop below
    // would not end.
    if (search.empty()) return text;
    const std::string target = keep + search;
    // One entry for each occurrence, in the order found. They are worked out on the untouched text
    // first and handed to replaceAll afterwards.
    std::vector<bool> decisions;
    std::size_t p = 0, q, keptUntil = 0;
    while ((q = text.find(search, p)) != std::string::npos) {
        // An occurrence that starts before keptUntil stays without a look at the target, and it
        // does not move keptUntil on. With keep "Base.rte/Devices/" and search "a/a/", the text
        // "Base.rte/Devices/a/a/a/a/" has occurrences at 17, 19 and 21. The one at 17 completes
        // the target and sets keptUntil to 21, the one at 19 stays because 19 < 21, and the one at
        // 21 is replaced.
        bool kept = q < keptUntil;
        // Tries each start t at which a target would cover the whole occurrence: it begins no
        // later than q and ends no earlier than the occurrence does. The comparison before the
        // subtraction stops the unsigned value from wrapping near the start of the text: q = 2
        // with a search of 4 bytes and a target of 21 gives 6 < 21, so t starts at 0. An empty
        // keep has to skip the loop, since the target would then equal the search and every
        // occurrence would keep itself.
        for (std::size_t t = q + search.size() >= target.size() ? q + search.size() - target.size() : 0;
             !kept && !keep.empty() && t <= q; ++t)
            if (text.compare(t, target.size(), target) == 0) kept = true, keptUntil = std::max(keptUntil, t + target.size());
        decisions.push_back(kept);
        // This step must match the one replaceAll takes after keeping or replacing, or the
        // decisions would be paired with the wrong occurrences.
        p = kept ? q + 1 : q + search.size();
    }
    std::size_t next = 0;
    // replaceAll asks the callback about an occurrence and leaves it alone on true. The answers
    // are used up in order, and a question beyond the last one gets false.
    return replaceAll(text, search, repl, [&] { return next < decisions.size() && decisions[next++]; });
}

// Checks three routes against each other on random input: the streaming replacer,
// replaceKeepingTail on the whole text, and the plain model above. With an empty keep the
// streaming result must also equal replaceAll without a callback.
TEST(KeptTailReplace, EqualsTheRuleOnTheWholeTextForAnyCuts) {
    // Small alphabets make occurrences overlap, abut and straddle every cut.
    const std::vector<std::string> searches = {"", "a", "ab", "aa", "aba", "a/a/", "Pistol.rte/"};
    // Some replacements contain a search text themselves, such as "abab" with "ab". The model
    // looks for occurrences in the original text only, so a replacer that scanned its own output
    // again would differ.
    const std::vector<std::string> replacements = {"", "x", "abab", "Base.rte/Devices/Pistol.rte/"};
    const std::vector<std::string> keeps = {"", "b", "ab", "ba", "Base.rte/Devices/"};
    // The fixed seed makes each run use the same texts and cuts, so a failing round can be
    // repeated.
    std::mt19937 rng(12345);
    for (int round = 0; round < 600; ++round) {
        // Every fourth round mixes in whole folder names. The random letters come from "ab/" and
        // CR, which can never spell "Pistol.rte/".
        const bool pistol = round % 4 == 0;
        std::string text;
        // Counts steps, not bytes: a step adds one character, or 11 or 28 bytes when it adds a
        // folder name. Zero steps give an empty text, which reaches the replacer as finish() with
        // no feed before it.
        const std::size_t len = rng() % 200;
        for (std::size_t i = 0; i < len; ++i) {
            if (pistol && rng() % 8 == 0)
                text += rng() % 2 ? "Pistol.rte/" : "Base.rte/Devices/Pistol.rte/";
            else
                text += "ab/\r"[rng() % 4];
        }
        std::vector<std::string_view> pieces;
        for (std::size_t p = 0; p < text.size();) {
            // About two cuts in three are 1 to 5 bytes long, which splits occurrences often; the
            // others go up to 59. A length of 0 is possible too: it feeds an empty piece and
            // leaves p where it is for the next draw.
            const std::size_t n = std::min<std::size_t>(text.size() - p, rng() % 3 == 0 ? rng() % 60 : rng() % 5 + 1);
            // The substr is taken on a view, so the piece points into text. Called on the string
            // itself it would return a temporary, and the stored view would dangle.
            pieces.push_back(std::string_view(text).substr(p, n));
            p += n;
        }
        const std::string& s = searches[rng() % searches.size()];
        const std::string& r = replacements[rng() % replacements.size()];
        const std::string& k = keeps[rng() % keeps.size()];
        // ASSERT ends the test at the first difference, so the message shows one failing input and
        // not hundreds.
        ASSERT_EQ(streamed(pieces, s, r, k), keptPlainly(text, s, r, k))
            << "text \"" << text << "\" search \"" << s << "\" keep \"" << k << "\"";
        if (k.empty()) {
            ASSERT_EQ(streamed(pieces, s, r), replaceAll(text, s, r)) << "the window's own rule";
        }
        ASSERT_EQ(replaceKeepingTail(text, s, r, k), keptPlainly(text, s, r, k));
    }
}

TEST(KeptTailReplace, APartlyConvertedTextComesOutAsTheWholeConversion) {
    const std::string target = "Base.rte/Devices/a/a/";
    // "a/a/a/" converted is "Base.rte/Devices/a/a/a/": converting that again changes nothing.
    EXPECT_EQ(replaceKeepingTail("Base.rte/Devices/a/a/a/", "a/a/", target, "Base.rte/Devices/"),
              "Base.rte/Devices/a/a/a/");
    // The first "Pistol.rte/" follows "x " and is converted. The second already has the kept
    // folder in front; replacing it would double that folder.
    EXPECT_EQ(replaceKeepingTail("x Pistol.rte/p.png Base.rte/Devices/Pistol.rte/q.png", "Pistol.rte/",
                                 "Base.rte/Devices/Pistol.rte/", "Base.rte/Devices/"),
              "x Base.rte/Devices/Pistol.rte/p.png Base.rte/Devices/Pistol.rte/q.png");
}

TEST(KeptTailReplace, AFailedWriteStopsIt) {
    int writes = 0;
    // The first write succeeds and the second reports failure.
    KeptTailReplace r("a", "b", "", [&writes](std::string_view) { return ++writes < 2; });
    // Search and replacement are both one byte long, so three blocks of input make three blocks of
    // output, enough to reach the failing second write within the first feed.
    const std::string text(KeptTailReplace::kBlock * 3, 'a');  // the output goes in blocks
    EXPECT_FALSE(r.feed(text));
    EXPECT_FALSE(r.feed(text));
    EXPECT_FALSE(r.finish());
    // Still 2 after another feed and finish(): once a write has failed, the sink is not called
    // again.
    EXPECT_EQ(writes, 2);
}

// The index's bytes before and after the call, and the answer expected from appendLine: true if it
// added the line, false if the line was there and the bytes stay as they were.
struct IndexCase {
    const char* name;
    std::string before, after;
    bool added;
};

TEST(IndexRule, AppendsInTheIndexsOwnLineEndUnlessPresent) {
    // Carries no line end of its own; appendLine supplies one to suit the index. It first closes a
    // last line left open, and takes CR LF when the index shows no line end to follow.
    const std::string l = "IncludeFile = Base.rte/Devices/Pistol.rte/Pistol.ini";
    const std::vector<IndexCase> cases = {
        {"absent, CR LF", "IncludeFile = a.ini\r\n", "IncludeFile = a.ini\r\n" + l + "\r\n", true},
        {"absent, LF", "IncludeFile = a.ini\n", "IncludeFile = a.ini\n" + l + "\n", true},
        {"absent, lone CR", "IncludeFile = a.ini\r", "IncludeFile = a.ini\r" + l + "\r", true},
        {"no final line end, CR LF", "x\r\ny", "x\r\ny\r\n" + l + "\r\n", true},
        {"no final line end, LF", "x\ny", "x\ny\n" + l + "\n", true},
        {"no line end at all", "x", "x\r\n" + l + "\r\n", true},
        {"empty index", "", l + "\r\n", true},
        {"present, CR LF", "a\r\n" + l + "\r\nb\r\n", "a\r\n" + l + "\r\nb\r\n", false},
        {"present, LF, last without line end", "a\n" + l, "a\n" + l, false},
        {"present with trailing blanks", "a\r\n" + l + " \t \r\n", "a\r\n" + l + " \t \r\n", false},
        {"present in a CR-only index", "a\r" + l + "\rb\r", "a\r" + l + "\rb\r", false},
        {"leading blank is another line", "a\r\n " + l + "\r\n", "a\r\n " + l + "\r\n" + l + "\r\n", true},
        {"letter case counts", "a\r\n" + std::string("includefile = Base.rte/Devices/Pistol.rte/Pistol.ini\r\n"),
         "a\r\nincludefile = Base.rte/Devices/Pistol.rte/Pistol.ini\r\n" + l + "\r\n", true},
        {"a longer line is not it", l + "x\r\n", l + "x\r\n" + l + "\r\n", true},
    };
    for (const IndexCase& c : cases) {
        // A copy, because appendLine changes the string it is given.
        std::string index = c.before;
        EXPECT_EQ(appendLine(index, l), c.added) << c.name;
        EXPECT_EQ(index, c.after) << c.name;
    }
}

// Applies a diff with GNU patch (the Debian package patch) in a scratch folder and gives the patched bytes.
std::string patched(const std::string& before, const std::string& diff) {
    // Without patch the test fails with a hint instead of passing unchecked. The failure is
    // recorded here, so it counts even where the empty result happens to equal the expected bytes.
    if (std::system("command -v patch >/dev/null") != 0) {
        ADD_FAILURE() << "GNU patch is needed to check the diffs: apt-get install patch";
        return {};
    }
    // The process id keeps test programs running at the same time out of each other's folder.
    // Calls within one process share the name, which works because each call removes the folder
    // before it returns.
    const auto dir = std::filesystem::temp_directory_path() / ("vantrel-cli-patch-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const auto file = dir / "f", patchFile = dir / "p";
    // The unnamed stream is destroyed at the end of the statement, which flushes and closes the
    // file before patch reads it.
    std::ofstream(file, std::ios::binary) << before;
    std::ofstream(patchFile, std::ios::binary) << diff;
    // --binary stops patch from stripping or converting the CRs these cases are about. The input
    // file is named outright, so the names in the diff's header don't decide what gets patched,
    // and -o leaves the input as it was.
    const std::string cmd = "patch --binary --quiet -s -o " + (dir / "out").string() + " " + file.string() + " < " +
                            patchFile.string() + " 2>&1";
    const int rc = std::system(cmd.c_str());
    // Has to be read before the folder is removed below. If patch wrote no output, the result is
    // empty.
    std::ifstream in(dir / "out", std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    std::filesystem::remove_all(dir);
    EXPECT_EQ(rc, 0) << diff;
    return s.str();
}

TEST(UnifiedDiff, AppliesBackToTheNewBytes) {
    // In the changed copy every odd line is rewritten and every even line stays, which gives 1500
    // separate changes, each next to unchanged lines.
    std::string many, manyChanged;
    for (int i = 0; i < 3000; ++i) {
        many += "line " + std::to_string(i) + "\r\n";
        manyChanged += (i % 2 ? "Pistol.rte/" : "line ") + std::to_string(i) + "\r\n";
    }
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"a\nb\nc\nd\ne\nf\ng\nh\ni\nj\n", "a\nb\nc\nd\nX\nf\ng\nh\ni\nj\n"},
        {"a\nb\n", "new\na\nb\n"},
        {"a\nb\nc\n", "a\nb\n"},
        {"a\nb", "a\nc"},
        {"a\nb\n", "a\nb"},
        {"a\nb", "a\nb\n"},
        {"", "a\r\n"},
        {"a\r\n", ""},
        {"A\r\nPistol.rte/x\r\nB\r\n", "A\r\nBase.rte/Devices/Pistol.rte/x\r\nB\r\n\r\n"},
        {"one\rline\rwith CRs", "one\r\nline\r\nwith CRs\r\n\r\n"},
        {many, manyChanged + "\r\n"},
        {many, "a\n" + many.substr(9000) + "z\n"},
    };
    for (const auto& [before, after] : cases) EXPECT_EQ(patched(before, unifiedDiff(before, after, "a", "b")), after);
}

TEST(UnifiedDiff, FormatOfAHunk) {
    EXPECT_EQ(unifiedDiff("same", "same", "a", "b"), "");
    EXPECT_EQ(unifiedDiff("1\n2\n3\n4\n5\n", "1\n2\n3\n4\n5\n6", "old", "new"),
              "--- old\n+++ new\n@@ -3,3 +3,4 @@\n 3\n 4\n 5\n+6\n\\ No newline at end of file\n");
}

TEST(Arguments, UsageErrors) {
    const std::vector<std::vector<std::string>> bad = {
        {},
        {"rewrite", "--devices", "a.ini"},
        {"convert", "a.ini"},
        {"convert", "--devices", "--actors", "a.ini"},
        {"convert", "--devices"},
        {"convert", "--devices", "--out", "d", "--in-place", "a.ini"},
        {"convert", "--devices", "a.ini", "b.ini"},
        {"convert", "--devices", "--frobnicate", "a.ini"},
        {"convert", "--devices", "a.ini", "--out"},
        {"convert", "--devices", "--index=", "a.ini"},
    };
    for (const auto& args : bad) {
        const ParseResult r = parseArguments(args);
        EXPECT_EQ(r.kind, ParseResult::Kind::UsageError) << ::testing::PrintToString(args);
        EXPECT_FALSE(r.error.empty());
    }
    // A request for help wins over an unknown option, even one that comes before it.
    EXPECT_EQ(parseArguments({"convert", "--bogus", "--help"}).kind, ParseResult::Kind::Help);
}

TEST(Arguments, WhatACommandLineSays) {
    // Mixes both spellings of an option's value with a flag between them. After "--" the word
    // "--b.ini" is a file, although it looks like an option.
    ParseResult r = parseArguments({"convert", "--actors", "--source=Mod.rte/", "--out", "dir", "--index",
                                    "Base.rte/Devices.ini", "--dry-run", "a.ini", "--", "--b.ini"});
    ASSERT_EQ(r.kind, ParseResult::Kind::Run) << r.error;
    EXPECT_EQ(r.options.category, Category::Actors);
    EXPECT_EQ(r.options.source, "Mod.rte/");
    EXPECT_EQ(r.options.output, Output::Directory);
    EXPECT_EQ(r.options.outDir, "dir");
    EXPECT_EQ(r.options.index, "Base.rte/Devices.ini");
    EXPECT_TRUE(r.options.dryRun);
    EXPECT_EQ(r.options.files, (std::vector<std::string>{"a.ini", "--b.ini"}));

    // Naming the same category twice is accepted; only --devices together with --actors is a usage
    // error.
    r = parseArguments({"convert", "--devices", "--devices", "a.ini"});
    ASSERT_EQ(r.kind, ParseResult::Kind::Run);
    EXPECT_EQ(r.options.output, Output::StandardOutput);
    // Without --source the option stays unset, which the next check tells apart from a source
    // given as empty.
    EXPECT_FALSE(r.options.source);
    EXPECT_EQ(parseArguments({"convert", "--devices", "--source", "", "--in-place", "a", "b"}).options.source, "");
}

}  // namespace

namespace {

// Every command reads its options by one grammar: "--name VALUE" and "--name=VALUE" alike, flags
// take no value, "--" ends the options; help and the version are asked the same way everywhere.
TEST(Arguments, OneGrammarForEveryCommand) {
    struct Case {
        std::vector<std::string> args;
        ParseResult::Kind kind;
        std::string errorStart;  // with UsageError
    };
    using K = ParseResult::Kind;
    // The first two rows are one command line in both spellings. The "base.RTE" row shows that
    // letter case doesn't hide the main module. In the control character row the argument holds
    // the real byte, while the expected message spells it out as visible text.
    const std::vector<Case> cases = {
        {{"move", "Gun.rte", "--devices", "--game=G", "--index=G/I.ini"}, K::Run, ""},
        {{"move", "Gun.rte", "--devices", "--game", "G", "--index", "G/I.ini"}, K::Run, ""},
        {{"check", "--game=G", "G/Gun.rte"}, K::Run, ""},
        {{"convert", "--devices", "--out=o", "a.ini"}, K::Run, ""},
        {{"move", "Gun.rte", "--devices", "--game="}, K::UsageError, "--game needs a folder"},
        {{"move", "Gun.rte", "--devices", "--index"}, K::UsageError, "--index needs a file"},
        {{"move", "Gun.rte", "--devices", "--dry-run=yes"}, K::UsageError, "--dry-run takes no value"},
        {{"check", "--game"}, K::UsageError, "--game needs a folder"},
        {{"check", "--fast"}, K::UsageError, "unknown option \"--fast\""},
        {{"move", "Base.rte", "--devices"}, K::UsageError, "Base.rte is the main module"},
        {{"move", "base.RTE", "--actors"}, K::UsageError, "base.RTE is the main module"},
        {{"move", "Mods/Gun.rte", "--devices"}, K::UsageError, "MODULE is the name of a module folder in the game"},
        {{"move", "Gun", "--devices"}, K::UsageError, "MODULE is the name of a module folder, which ends in .rte"},
        {{"move", "Gun\x1b.rte", "--devices"}, K::UsageError, "the name \"Gun\\x1b.rte\" holds a control character"},
        {{"move", "Gun.rte", "Other.rte", "--devices"}, K::UsageError, "one MODULE.rte at a time"},
        {{"frob"}, K::UsageError, "unknown command \"frob\""},
        {{"help", "frob"}, K::UsageError, "no command \"frob\" to help with"},
        {{"--version"}, K::Version, ""},
        {{"-V"}, K::Version, ""},
        {{"help"}, K::Help, ""},
        {{"help", "check"}, K::Help, ""},
        {{"move", "--bogus", "--help"}, K::Help, ""},
    };
    for (const Case& c : cases) {
        const ParseResult r = parseArguments(c.args);
        EXPECT_EQ(r.kind, c.kind) << ::testing::PrintToString(c.args) << " " << r.error;
        // Only the start of the message is compared, so a row can leave out the wording that
        // follows.
        EXPECT_EQ(r.error.substr(0, c.errorStart.size()), c.errorStart) << ::testing::PrintToString(c.args);
    }
    // A folder as a shell's completion writes it is the module's name.
    const ParseResult completed = parseArguments({"move", "Gun.rte/", "--devices"});
    // The trailing slash is dropped, while a slash inside the name, as in "Mods/Gun.rte" above, is
    // refused.
    ASSERT_EQ(completed.kind, ParseResult::Kind::Run) << completed.error;
    EXPECT_EQ(completed.move.module, "Gun.rte");
    // One command's help is that command's alone, and a usage error points at it.
    EXPECT_EQ(parseArguments({"move", "--help"}).about, Command::Move);
    EXPECT_EQ(helpText("vantrel-cli", Command::Move).find("convert"), std::string::npos);
    EXPECT_NE(helpText("vantrel-cli", Command::Check).find("usage: vantrel-cli check [--game DIR] [PATH...]\n"),
              std::string::npos);
    // Compared whole, unlike the help text above: a usage error shows just the usage line and
    // where to find more.
    EXPECT_EQ(usageText("vantrel-cli", Command::Check),
              "usage: vantrel-cli check [--game DIR] [PATH...]\nTry 'vantrel-cli help check' for more.\n");
}

}  // namespace
