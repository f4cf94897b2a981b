// The check of a big definition: every finding of one reading of it, in the order of its lines.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cli/check.h"
#include "platform/posix/posix_file_system.h"

using vantrel::cli::Reference;

namespace {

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
    vantrel::platform::posix::PosixFileSystem files;
    const vantrel::cli::CheckSummary s = vantrel::cli::checkReferences(game, {file}, out, files);
    std::rewind(out);
    std::string found;
    for (int c; (c = std::fgetc(out)) != EOF;) found += static_cast<char>(c);
    std::fclose(out);
    std::filesystem::remove_all(game);

    std::size_t refs = 0, lines = 0;
    vantrel::cli::eachDefinitionReference(text, [&](const Reference&) { ++refs; });
    EXPECT_EQ(s.references, refs);
    EXPECT_EQ(s.unresolved, refs + s.presets);  // none of the files is there, nor the preset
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
