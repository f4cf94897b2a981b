// One definition read line by line as the game reads it: objects by indentation, their presets, the
// files they name with the frame rules, their includes read in place.
#pragma once

#include <string_view>
#include <vector>

#include "game/blocks.h"
#include "game/game_loader.h"

namespace vantrel::game {

class DefinitionReader {
public:
    DefinitionReader(GameLoader& loader, std::size_t record) : g_(loader), record_(record) {}
    void run(std::string_view text);

private:
    enum class Rule { Plain, Sprite, Icon, Background, Debris };
    struct Pending {
        std::size_t line;
        std::string_view key, value;
        Rule rule;
    };
    struct Object {
        std::size_t depth = 0, line = 0;
        std::string_view key, cls, presetName;
        std::size_t frames = 0, inherited = 0, debris = 0;  // 0: not given
        std::vector<Pending> pending;
    };

    void property(const PropertyLine& l);
    void endObject();
    void copyOf(const PropertyLine& l, Object& parent);
    void require(const PropertyLine& l);
    void include(const PropertyLine& l);
    // A file reference checked: frames 0 names the file alone, N a sprite of N frames.
    void reference(std::size_t line, std::string_view key, std::string_view value, std::size_t frames);
    void framesOf(std::size_t line, const std::string& subject, std::string_view value, std::size_t frames);
    void add(std::size_t line, FindingKind kind, std::string subject, std::string reason, bool same = false);
    FileRecord& rec() { return g_.files_[record_]; }

    GameLoader& g_;
    std::size_t record_;
    std::vector<Object> stack_;
};

}  // namespace vantrel::game
