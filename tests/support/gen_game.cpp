// vantrel_gen_game: writes a generated game folder for benchmarks and trials by hand.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>

#include "support/game_folder.h"

namespace {

// Goes to stderr, so stdout carries only the summary and findings. Returning the exit code lets
// main end with "return usage()"; 2 keeps a bad command line apart from the 1 of a failed write.
int usage() {
    std::fputs("usage: vantrel_gen_game DIR [--modules N] [--files N] [--bytes N] [--asset-bytes N] [--seed S]\n"
               "                        [--copies N] [--without-index] [--missing] [--case] [--missing-frame]\n"
               "                        [--late-preset] [--class-mismatch] [--preset-case]\n"
               "  --files N        item definitions over all add-on modules (default 6)\n"
               "  --bytes N        their total size (suffix K, M or G)\n"
               "  --asset-bytes N  the images' and sounds' total size\n"
               "  --copies N       presets more in each item definition, each copying one of Base.rte\n"
               "  --without-index  the last module has no Index.ini\n"
               "  --missing, --case, --missing-frame, --late-preset, --class-mismatch, --preset-case\n"
               "                   plant the faults; the findings are printed\n",
               stderr);
    return 2;
}

// Reads a decimal count with an optional binary suffix: "4K" gives 4 << 10 = 4096. The suffix must
// be exactly one capital letter, so "4k" and "4KB" give false. By then n may already be
// overwritten, so use it only after true.
bool number(const char* text, std::uint64_t& n) {
    char* end = nullptr;
    n = std::strtoull(text, &end, 10);
    // strtoull leaves end at text when it finds no digits; without this test a bare "K" would pass
    // as 0.
    if (end == text) return false;
    const std::string unit = end;
    if (unit == "K") n <<= 10;
    else if (unit == "M") n <<= 20;
    else if (unit == "G") n <<= 30;
    else if (!unit.empty()) return false;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    vantrel::testdata::GameFolderOptions o;
    const char* dir = nullptr;
    // Options and DIR may come in any order, and a repeated option overwrites the earlier value.
    // An empty word, an unknown option or a second DIR ends in usage.
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        std::uint64_t n = 0;
        const bool valued = a == "--modules" || a == "--files" || a == "--bytes" || a == "--asset-bytes" || a == "--seed" ||
                            a == "--copies";
        // The bound is tested before ++i steps onto the value. That step also keeps the value from
        // being taken for DIR: in "--files 10 out" the next turn sees "out".
        if (valued && (i + 1 >= argc || !number(argv[++i], n))) return usage();
        if (a == "--modules") o.modules = n;
        else if (a == "--files") o.definitions = n;
        else if (a == "--bytes") o.definitionBytes = n;
        else if (a == "--asset-bytes") o.assetBytes = n;
        else if (a == "--seed") o.seed = n;
        else if (a == "--copies") o.copiesPerDefinition = n;
        else if (a == "--late-preset") o.presetFromLaterModule = true;
        else if (a == "--class-mismatch") o.presetOfOtherClass = true;
        else if (a == "--preset-case") o.presetInOtherCase = true;
        else if (a == "--without-index") o.moduleWithoutIndex = true;
        else if (a == "--missing") o.missingFile = true;
        else if (a == "--case") o.caseDiffering = true;
        else if (a == "--missing-frame") o.missingFrame = true;
        else if (a.empty() || a[0] == '-' || dir) return usage();
        else dir = argv[i];
    }
    // Checked after the loop, since DIR may stand last. Faults are planted in the first add-on
    // module, so there must be one.
    if (!dir || o.modules == 0) return usage();
    try {
        const vantrel::testdata::GameFolder g = vantrel::testdata::writeGameFolder(dir, o);
        // uint64_t is a different type from platform to platform, so the casts make it match %llu.
        std::printf("%zu modules, %zu files (%zu definitions, %llu bytes of them), %llu bytes, %zu references, "
                    "%zu presets copied\n",
                    g.modules.size(), g.files, g.definitions.size(),
                    static_cast<unsigned long long>(g.definitionBytes), static_cast<unsigned long long>(g.bytes),
                    g.references, g.presets);
        // Empty fields print as nothing. The joined strings are temporaries that live until printf
        // returns, so their c_str() pointers stay valid during the call.
        for (const auto& f : g.findings)
            std::printf("%s:%zu: %s%s%s%s%s%s\n", f.file.c_str(), f.line, f.reference.c_str(),
                        f.missing.empty() ? "" : " (frame ", f.missing.c_str(), f.missing.empty() ? "" : ")",
                        f.onDisk.empty() ? "" : (" on disk " + f.onDisk).c_str(),
                        f.reason.empty() ? "" : (": " + f.reason).c_str());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "vantrel_gen_game: %s\n", e.what());
        return 1;
    }
    return 0;
}
