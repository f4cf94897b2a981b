// Which game folder the native window starts in.
#include "platform/qt/qt_game_folder.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QSettings>

#include "platform/qt/qt_windows.h"

namespace vantrel::platform::qt {

// A named folder settles the matter: when it is no folder, error is filled and the other places
// are not tried. A cancelled dialog also returns nothing but leaves error as it was.
std::optional<std::string> gameFolder(const std::optional<std::string>& named, const std::string& mainModule,
                                      std::string& error) {
    if (named) {
        const QFileInfo info(fromBytes(*named));
        if (!info.isDir()) {
            error = "\"" + *named + "\" is no folder.";
            return std::nullopt;
        }
        // A relative name is resolved against the current folder.
        return toBytes(info.absoluteFilePath());
    }
    // The main module is itself a folder inside the game folder. The empty check matters because
    // QDir takes an empty path as the current folder.
    const auto holdsModule = [&](const QString& folder) {
        return !folder.isEmpty() && QFileInfo(QDir(folder).filePath(fromBytes(mainModule))).isDir();
    };
    if (holdsModule(QDir::currentPath())) return toBytes(QDir::currentPath());
    QSettings settings;
    const QString remembered = settings.value(QStringLiteral("gameFolder")).toString();
    // A remembered folder that has since been moved or deleted fails this test, so the user is
    // asked again and the new choice replaces it.
    if (holdsModule(remembered)) return toBytes(remembered);
    // Started from a menu: the folder is asked for once, and kept for the next start.
    const QString chosen = QFileDialog::getExistingDirectory(
        nullptr, fromBytes("Choose the game folder (the folder that holds " + mainModule + ")"), QDir::homePath());
    if (chosen.isEmpty()) return std::nullopt;
    settings.setValue(QStringLiteral("gameFolder"), chosen);
    return toBytes(chosen);
}

}  // namespace vantrel::platform::qt
