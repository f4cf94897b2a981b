// The native window's entry point on Linux: `vantrel [GAME_FOLDER]` runs the program in the game folder.
#include <QApplication>
#include <QDir>

#include <cstdio>
#include <optional>
#include <string>

#include "game/categories.h"
#include "platform/posix/stop_requests.h"
#include "platform/qt/qt_game_folder.h"
#include "platform/qt/qt_platform.h"
#include "shell/entry.h"

int main(int argc, char** argv) {
    // Qt would abort without a word a user understands.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
        qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
        std::fprintf(stderr, "vantrel: no display (neither DISPLAY nor WAYLAND_DISPLAY is set); start it from a "
                             "desktop session or give DISPLAY\n");
        return 1;
    }
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("vantrel"));
    QApplication::setApplicationName(QStringLiteral("vantrel"));
    QApplication::setDesktopFileName(QStringLiteral("vantrel"));
    const QStringList args = QApplication::arguments();
    if (args.size() > 2) {
        std::fprintf(stderr, "usage: vantrel [GAME_FOLDER]\n");
        return 2;
    }
    std::string error;
    const std::optional<std::string> named =
        args.size() == 2 ? std::optional<std::string>(args[1].toStdString()) : std::nullopt;
    const std::optional<std::string> folder =
        vantrel::platform::qt::gameFolder(named, std::string(vantrel::game::kMainModule), error);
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
