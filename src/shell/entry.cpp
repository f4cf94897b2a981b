// The entry routine.
#include "shell/entry.h"

#include <memory>

#include "shell/command_line.h"
#include "shell/schema.h"

namespace vantrel {

int runProgram(platform::Platform& platform, const char* commandLine) {
    platform.windows().initCommonControls();
    // No control has a tooltip, so the tooltip service needs nothing more.
    if (firstArgument(commandLine) == "/ih") {
        platform.windows().infoBox(kInfoCaption, kInfoText);
        return 0;
    }
    auto schema = std::make_unique<TClassMainForm_160FAB8>(platform);
    schema->MainForm->start();
    platform.windows().runMessageLoop();
    schema.reset();
    return 0;
}

}  // namespace vantrel
