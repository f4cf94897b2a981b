// Generated definition text for the benchmarks, the same bytes on Linux and under Wine.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vantrel::bench {

// How often a line of the generated text ends with CR LF instead of a lone LF: most item files come from
// editors that write LF, and a few lines of them were touched on Windows.
enum class LineEnds {
    mostlyLf,  // one line end in 8 is CR LF (an editor line is then some 8 lines of the file)
    crLf,      // every line end is CR LF (a file saved on Windows: one editor line per line)
    oneLine,   // no line ends but the last CR LF (a TAB stands between the pairs): the text is one long line
};

// Blocks of TAB-indented "Key = Value" lines as an item module has them, with 8-bit bytes in names and many
// references into the item's own folder "Pistol.rte/". Deterministic, so every run and every program measures
// the same bytes. Each block is whole lines and holds every occurrence it has entirely, so blocks can be
// rewritten one at a time.
class DefinitionBlocks {
public:
    explicit DefinitionBlocks(LineEnds ends = LineEnds::mostlyLf, std::uint32_t seed = 2463534242u)
        : ends_(ends), r_(seed) {}

    // Appends the next block to `out`.
    void next(std::string& out) {
        static const char* const kinds[] = {"HDFirearm", "Magazine", "AEmitter", "MOSRotating"};
        static const char* const folders[] = {"Images", "Sounds", "Effects"};
        const std::string id = std::to_string(n_++);
        out += "AddDevice = ";
        out += kinds[rand() % 4];
        end(out);
        out += "\tPresetName = Pistol Mk";
        out += id;
        out += " Caf\xe9 Gr\xfc\xdf";
        end(out);
        out += "\tMass = ";
        out += std::to_string(rand() % 100);
        out += ".5";
        end(out);
        out += "\tSpriteFile = ContentFile";
        end(out);
        out += "\t\tFilePath = Pistol.rte/";
        out += folders[rand() % 3];
        out += "/Gun";
        out += id;
        out += ".png";
        end(out);
        out += "\tSoundFile = Pistol.rte/Sounds/Fire.wav";
        end(out);
        out += "\tScriptPath = Base.rte/Scripts/Pistol.rte/Fire.lua";
        end(out);
        out += "\tDescription = \xabSemi-auto\xbb \x96 12 rounds";
        end(out);
        out += "\tGibImpulseLimit = 2500";
        end(out);
        out += "\tAddGib = Gib";
        end(out);
        out += "\t\tGibParticle = MOPixel";
        end(out);
        out += "\t\t\tCopyOf = Pistol.rte/Shell";
        end(out);
        end(out);  // the blank line between items
    }

private:
    std::uint32_t rand() {  // xorshift32: cheap, and the same everywhere
        r_ ^= r_ << 13;
        r_ ^= r_ >> 17;
        r_ ^= r_ << 5;
        return r_;
    }
    void end(std::string& out) {
        if (ends_ == LineEnds::oneLine) {
            out += '\t';
            return;
        }
        const bool crlf = ends_ == LineEnds::crLf || rand() % 8 == 0;
        out += crlf ? "\r\n" : "\n";
    }

    LineEnds ends_;
    std::uint32_t r_;
    std::size_t n_ = 0;
};

// The whole blocks that fit in `bytes` (at least one), handed to f(std::string_view) in pieces of about a
// megabyte, each ending at a block end; so a file of any size is written without holding all of it. The text
// ends with CR LF (added when its last line ended with a lone LF), so the editor gives it back byte for byte.
template <class F>
void forEachPiece(std::size_t bytes, LineEnds ends, F&& f) {
    DefinitionBlocks blocks(ends);
    std::string piece, block;
    std::size_t total = 0;
    for (;;) {
        block.clear();
        blocks.next(block);
        const std::size_t have = total + piece.size();
        if (have > 0 && have + block.size() + 2 > bytes) break;
        if (piece.size() >= (1u << 20)) {
            total += piece.size();
            f(std::string_view(piece));
            piece.clear();
        }
        piece += block;
    }
    if (piece.size() < 2 || piece.compare(piece.size() - 2, 2, "\r\n") != 0) piece += "\r\n";
    f(std::string_view(piece));
}

// The whole text in one string: the blocks that fit in `bytes`.
inline std::string definitionFile(std::size_t bytes, LineEnds ends = LineEnds::mostlyLf) {
    std::string t;
    t.reserve(bytes + 1024);
    forEachPiece(bytes, ends, [&t](std::string_view piece) { t += piece; });
    return t;
}

// How many of its lines end with CR LF (every CR there is followed by LF).
inline std::size_t definitionLines(std::string_view text) {
    std::size_t n = 0;
    for (char c : text) n += c == '\r';
    return n;
}

// How many lines it has when a lone LF ends a line too: one per LF.
inline std::size_t definitionLfLines(std::string_view text) {
    std::size_t n = 0;
    for (char c : text) n += c == '\n';
    return n;
}

}  // namespace vantrel::bench
