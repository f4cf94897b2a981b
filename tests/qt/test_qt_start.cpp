// Which game folder the native window starts in: the one named, the current one when it holds Base.rte, else the one
// the user chose once, asked for through the real folder dialog and remembered for the next start.
#include <gtest/gtest.h>

#include <QFileDialog>
#include <QSettings>

#include "platform/qt/qt_game_folder.h"
#include "qt/qt_window.h"

using vantrel::platform::qt::gameFolder;

namespace {

class QtGameFolder : public ::testing::Test {
protected:
    QtGameFolder() : before_(QDir::currentPath()) {
        QSettings::setDefaultFormat(QSettings::IniFormat);
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settingsDir.path());
        QDir(game.path()).mkdir(QStringLiteral("Base.rte"));
    }
    ~QtGameFolder() override { QDir::setCurrent(before_); }
    std::optional<std::string> start(const std::optional<std::string>& named = std::nullopt) {
        error.clear();
        return gameFolder(named, "Base.rte", error);
    }
    // The next folder dialog: this folder chosen, or (empty) cancelled.
    void willChoose(const QString& folder) {
        modals.then([folder](QWidget* w) -> vantrel::qttest::ModalScript::Action {
            auto* d = qobject_cast<QFileDialog*>(w);
            if (!d) return {};
            return [d, folder] {
                if (folder.isEmpty()) return d->reject();
                d->setDirectory(folder);
                QMetaObject::invokeMethod(d, "accept");
            };
        });
    }

    QTemporaryDir settingsDir, game, elsewhere;
    vantrel::qttest::ModalScript modals;
    std::string error;

private:
    QString before_;
};

TEST_F(QtGameFolder, NamedCurrentOrChosenOnceAndRemembered) {
    const std::string gamePath = QDir(game.path()).canonicalPath().toStdString();
    EXPECT_EQ(start(gamePath), gamePath);
    EXPECT_EQ(start(gamePath + "/Base.rte/none"), std::nullopt);
    EXPECT_EQ(error, "\"" + gamePath + "/Base.rte/none\" is no folder.");

    QDir::setCurrent(game.path());
    EXPECT_EQ(start(), QDir::currentPath().toStdString()) << "the current folder holds Base.rte";

    // Started from a menu: asked once; cancelled, it starts nowhere and remembers nothing.
    QDir::setCurrent(elsewhere.path());
    willChoose(QString());
    EXPECT_EQ(start(), std::nullopt);
    EXPECT_EQ(error, "");
    willChoose(game.path());
    EXPECT_EQ(start(), QDir(game.path()).absolutePath().toStdString());
    EXPECT_TRUE(modals.done());
    EXPECT_EQ(start(), QDir(game.path()).absolutePath().toStdString()) << "remembered: no dialog this time";
    EXPECT_EQ(modals.failure, "");
}

}  // namespace
