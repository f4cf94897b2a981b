// The native window's entry point on Linux: `vantrel [GAME_FOLDER]` runs the program in the game folder.
#include <QApplication>
#include <QDir>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "app/window_command_line.h"
#include "game/categories.h"
#include "platform/posix/stop_requests.h"
#include "platform/qt/qt_game_folder.h"
#include "platform/qt/qt_platform.h"
#include "shell/entry.h"

int main(int argc, char** argv) {
    // The options are answered first: --version and --help need no display, and a wrong one is named at once.
    const vantrel::app::WindowCommand command = vantrel::app::readWindowCommandLine(
        std::vector<std::string>(argv + (argc > 0 ? 1 : argc), argv + argc), stdout, stderr);
    if (command.kind == vantrel::app::WindowCommand::Kind::Done) return command.exitCode;
    // Qt would abort without a word a user understands.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
        qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
        std::fprintf(stderr, "vantrel: no display (neither DISPLAY nor WAYLAND_DISPLAY is set); start it from a "
                             "desktop session or give DISPLAY\n");
        return 1;
    }
    // Qt sees the program's name only: the command line is ours (a folder named "-style" is a folder), and Qt's own
    // settings come from its environment variables.
    static char fallbackName[] = "vantrel";
    int qtArgc = 1;
    char* qtArgv[] = {argc > 0 ? argv[0] : fallbackName, nullptr};
    QApplication app(qtArgc, qtArgv);
    QApplication::setOrganizationName(QStringLiteral("vantrel"));
    QApplication::setApplicationName(QStringLiteral("vantrel"));
    QApplication::setDesktopFileName(QStringLiteral("vantrel"));
    if (command.kind == vantrel::app::WindowCommand::Kind::InfoBox) {
        vantrel::platform::qt::QtPlatform platform;
        return vantrel::runProgram(platform, "vantrel /ih");
    }
    std::string error;
    const std::optional<std::string> folder =
        vantrel::platform::qt::gameFolder(command.gameFolder, std::string(vantrel::game::kMainModule), error);
    if (!folder) {
        if (error.empty()) return 0;
        std::fprintf(stderr, "vantrel: %s\n", error.c_str());
        return 2;
    }
    // The index and the dialogs' first folder are found from the folder the program runs in.
    QDir::setCurrent(QString::fromStdString(*folder));
    vantrel::platform::posix::holdStopRequestsDuringSaves();
    vantrel::platform::qt::QtPlatform platform;
    return vantrel::runProgram(platform, "vantrel");
}
