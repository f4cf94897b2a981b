// The entry routine.
#include "shell/entry.h"

#include <memory>

#include "shell/command_line.h"
#include "shell/schema.h"
#include "files/file_policy.h"

namespace vantrel {

int runProgram(platform::Platform& platform, const char* commandLine) {
    platform.windows().initCommonControls();
    // No control has a tooltip, so the tooltip service needs nothing more.
    if (firstArgument(commandLine) == "/ih") {
        platform.windows().infoBox(kInfoCaption, kInfoText);
        return 0;
    }
    auto schema = std::make_unique<TClassMainForm_160FAB8>(platform);
    // What the file policies do on their own (a file put back after a stopped save) is told in the usual box.
    files::setNotices([&platform](const std::string& text) { platform.windows().errorBox(kWindowCaption, text); });
    schema->MainForm->start();
    platform.windows().runMessageLoop();
    files::setNotices(nullptr);
    schema.reset();
    return 0;
}

}  // namespace vantrel
