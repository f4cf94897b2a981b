// The move command: a whole module folder copied into the main module's category folder with its
// definitions and scripts rewritten, its include lines added to the index, as one operation.
#pragma once

#include <cstdio>
#include <functional>
#include <string>

#include "cli/options.h"
#include "game/move_steps.h"
#include "platform/file_system.h"

namespace vantrel::cli {

struct MoveHost {
    platform::FileSystem* fs = nullptr;  // the index is saved by the save policy over it
    std::FILE* out = stdout;
    std::FILE* err = stderr;
    bool progress = false;  // standard error is a terminal: show a progress line
    // The file system matches names without regard to letter case (Windows): so does the move, for
    // the module's folder and for the references to it.
    bool namesIgnoreCase = false;
    // Called as the move passes each of its steps (by name), so that a test can stop it there.
    std::function<void(const std::string& step)> atStep;
    // Checks the references of the moved module once it is in place and prints what it found; null:
    // no check. What it finds does not undo the move.
    std::function<void(const std::string& game, const std::string& movedFolder, std::FILE* out)> checkMoved;
    // Threads that build the copy beside the calling one (the in-memory disk takes none).
    std::size_t helpers = 3;
    // The one place where the move has its plan and has written nothing yet: false refuses the move
    // (exit 1). It reports its findings itself.
    std::function<bool(const game::MoveFacts&)> beforeWriting;
};

// Exit code 0 when the module is moved (or was already), 1 when it is not.
int runMove(const std::string& program, const MoveOptions& options, MoveHost& host);

}  // namespace vantrel::cli
