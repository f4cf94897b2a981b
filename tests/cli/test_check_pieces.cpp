// A big definition read in pieces on several threads finds exactly what one reading of it finds.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cli/check.h"

using vantrel::cli::DefinitionPiece;
using vantrel::cli::Reference;

namespace {

std::string described(const Reference& r) {
    return std::to_string(r.line) + " [" + r.key + "] [" + r.value + "] " + std::to_string(r.frames) + "\n";
}

std::string whole(const std::string& text) {
    std::string s;
    vantrel::cli::eachDefinitionReference(text, [&](const Reference& r) { s += described(r); });
    return s;
}

// The references of every piece in their order; apart: whether each piece stood on its own.
std::string inPieces(const std::string& text, std::size_t least, bool& apart, std::size_t& count) {
    const std::vector<DefinitionPiece> pieces = vantrel::cli::definitionPieces(text, least);
    std::string s;
    apart = true, count = pieces.size();
    for (std::size_t k = 0; k < pieces.size(); ++k) {
        const std::size_t end = k + 1 < pieces.size() ? pieces[k + 1].begin : text.size();
        apart &= vantrel::cli::eachPieceReference(std::string_view(text).substr(pieces[k].begin, end - pieces[k].begin),
                                                  pieces[k].line, k + 1 == pieces.size(),
                                                  [&](const Reference& r) { s += described(r); });
    }
    return s;
}

// Objects as the game writes them, with what makes a split point hard: block comments holding
// lines that look like objects, text after a comment's end, sprites whose FrameCount follows them,
// objects nested deep, and references that name nothing.
std::string bigDefinition(int objects) {
    std::string t = "// Arsenal: every device of the module\n";
    for (int i = 0; i < objects; ++i) {
        const std::string n = std::to_string(i);
        t += "AddDevice = HDFirearm\t// the gun " + n +
             "\n"
             "\tPresetName = Gun " +
             n +
             " \xE9l\xE9gant\n"
             "\tSpriteFile = ContentFile\n"
             "\t\tFilePath = X.rte/Guns/Gun" +
             n + ".png\n";
        if (i % 3 == 0) t += "\tFrameCount = " + std::to_string(i % 7 + 1) + "\n";
        if (i % 4 == 1) t += "/* the old parts:\nAddDevice = HDFirearm\n\tFilePath = X.rte/Gone" + n + ".png\n*/\n";
        if (i % 5 == 2) t += "/* a note */AddEffect = MOPixel\n\tScriptPath = X.rte/Missing" + n + ".lua\n";
        t += "\tFireSound = SoundContainer\n"
             "\t\tAddSound = ContentFile\n"
             "\t\t\tFilePath = Base.rte/Sounds/Fire" +
             n +
             ".wav\n"
             "\tAddGib = Gib\n"
             "\t\tGibParticle = MOSParticle\n"
             "\t\t\tCopyOf = Base.rte/Door A\n"
             "\t\t\tSpriteFile = ContentFile\n"
             "\t\t\t\tFilePath = X.rte/Gibs/Gib" +
             n +
             ".png\n"
             "\t\t\tFrameCount = 3\n";
        if (i % 7 == 3) t += "// not /* a block\nAddEffect = MOPixel\n\tDescription = up/down/\n";
        if (i % 8 == 6)
            t += "\t/* open\nAddDevice = Gone\n  */ AddEffect = MOPixel\n\tFilePath = X.rte/Half" + n + ".png\n";
        if (i % 6 == 5) t += "IncludeFile = X.rte/Parts/Part" + n + ".ini\n";
        t += i % 2 ? "\n" : "\t\n";
    }
    return t;
}

TEST(CheckPieces, SplitAnywhereFindsWhatOneReadingFinds) {
    const std::string text = bigDefinition(60);
    const std::string expected = whole(text);
    ASSERT_NE(expected.find(" 2\n"), std::string::npos);  // sprites with their frames are among them
    for (const std::size_t least :
         {std::size_t{1}, std::size_t{17}, std::size_t{200}, std::size_t{1500}, text.size()}) {
        bool apart = false;
        std::size_t count = 0;
        EXPECT_EQ(inPieces(text, least, apart, count), expected) << "pieces of at least " << least << " bytes";
        EXPECT_TRUE(apart) << least;
        if (least < text.size() / 4) {
            EXPECT_GT(count, 3u) << least;
        }
    }
}

// A piece that would find something else than one reading is told, so the text is read in one go.
TEST(CheckPieces, PiecesThatLeanOnWhatCameBefore) {
    const struct {
        const char* why;
        std::string text;
    } cases[] = {
        {"a sprite at the top level, its FrameCount in a later object",
         "SpriteFile = ContentFile\n\tFilePath = X.rte/a.png\nAddDevice = B\n\tFilePath = X.rte/b.png\nFrameCount = "
         "3\n"},
        {"a FilePath under a SpriteFile key of the object before",
         "AddDevice = A\n\tSpriteFile = ContentFile\nAddDevice = B\n\t\tFilePath = X.rte/b.png\n"},
    };
    for (const auto& c : cases) {
        bool apart = true;
        std::size_t count = 0;
        const std::string found = inPieces(c.text, 1, apart, count);
        EXPECT_GT(count, 1u) << c.why;
        EXPECT_FALSE(apart) << c.why;
        EXPECT_NE(found, whole(c.text)) << c.why;  // what reading it apart would have found
    }
}

// A definition big enough to be read in pieces by the check itself: every finding of one reading,
// in the order of its lines.
TEST(CheckPieces, TheCheckOfABigDefinition) {
    char dir[] = "/tmp/vantrel-pieces-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::filesystem::path game = dir, file = game / "X.rte" / "Arsenal.ini";
    std::filesystem::create_directories(file.parent_path());
    const std::string text = bigDefinition(14000);
    ASSERT_GT(text.size(), std::size_t{5} << 20);
    std::ofstream(file, std::ios::binary) << text;
    std::FILE* out = std::tmpfile();
    ASSERT_NE(out, nullptr);
    const vantrel::cli::CheckSummary s = vantrel::cli::checkReferences(game, {file}, out);
    std::rewind(out);
    std::string found;
    for (int c; (c = std::fgetc(out)) != EOF;) found += static_cast<char>(c);
    std::fclose(out);
    std::filesystem::remove_all(game);

    std::size_t refs = 0, lines = 0;
    vantrel::cli::eachDefinitionReference(text, [&](const Reference&) { ++refs; });
    EXPECT_EQ(s.references, refs);
    EXPECT_EQ(s.unresolved, refs);  // none of the files is there
    std::istringstream in(found);
    std::size_t last = 0;
    for (std::string l; std::getline(in, l); ++lines) {
        const std::size_t colon = l.find(':'), second = l.find(':', colon + 1);
        ASSERT_NE(second, std::string::npos) << l;
        const std::size_t at = std::stoul(l.substr(colon + 1, second - colon - 1));
        ASSERT_LE(last, at) << "a finding out of the order of the lines: " << l;
        last = at;
    }
    EXPECT_GE(lines, refs);
}

}  // namespace
