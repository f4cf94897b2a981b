// Generated definition text for the benchmarks, the same bytes on Linux and under Wine.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace vantrel::bench {

// Blocks of TAB-indented "Key = Value" lines as an item module has them: CR LF breaks with a lone LF now and
// then, 8-bit bytes in names, and many references into the item's own folder "Pistol.rte/". Deterministic, so
// every run and every program measures the same bytes. Stops at the first block end at or past `bytes`.
inline std::string definitionFile(std::size_t bytes) {
    static const char* const kinds[] = {"HDFirearm", "Magazine", "AEmitter", "MOSRotating"};
    static const char* const folders[] = {"Images", "Sounds", "Effects"};
    std::string t;
    t.reserve(bytes + 1024);
    std::uint32_t r = 2463534242u;
    auto next = [&r] {  // xorshift32: cheap, and the same everywhere
        r ^= r << 13;
        r ^= r >> 17;
        r ^= r << 5;
        return r;
    };
    for (std::size_t n = 0; t.size() < bytes; ++n) {
        const std::string id = std::to_string(n);
        t += "AddDevice = ";
        t += kinds[next() % 4];
        t += "\r\n\tPresetName = Pistol Mk";
        t += id;
        t += " Caf\xe9 Gr\xfc\xdf\r\n\tMass = ";
        t += std::to_string(next() % 100);
        t += ".5\r\n\tSpriteFile = ContentFile\r\n\t\tFilePath = Pistol.rte/";
        t += folders[next() % 3];
        t += "/Gun";
        t += id;
        t += ".png\r\n\tSoundFile = Pistol.rte/Sounds/Fire.wav\r\n";
        if (next() % 16 == 0) t += "\t// lone LF\nstays inside its line\r\n";
        t += "\tScriptPath = Base.rte/Scripts/Pistol.rte/Fire.lua\r\n\tDescription = \xabSemi-auto\xbb \x96 12 rounds\r\n";
        t += "\tGibImpulseLimit = 2500\r\n\tAddGib = Gib\r\n\t\tGibParticle = MOPixel\r\n\t\t\tCopyOf = Pistol.rte/Shell\r\n";
    }
    return t;
}

// How many lines the editor's store cuts that text into: one per CR (every CR there is followed by LF).
inline std::size_t definitionLines(const std::string& text) {
    std::size_t n = 0;
    for (char c : text) n += c == '\r';
    return n;
}

}  // namespace vantrel::bench
