// The schema on the Qt backend in a scratch game folder, with the test's hands: clicks and keys through QTest,
// and answers for the modal dialogs and message boxes the presses open.
#pragma once

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <deque>
#include <functional>
#include <memory>
#include <string>

#include "platform/qt/qt_platform.h"
#include "shell/schema.h"

namespace vantrel::qttest {

// Answers modal windows in order as they come up: each step looks at the active modal widget and, when it is
// the one it answers, gives the action to take on it. The action runs from a timer of its own, so that a modal
// it opens in turn (the overwrite question over the save dialog) is answered too. A step not met within a few
// seconds, or a modal no step waits for (a message box the test did not expect), is closed and named in failure,
// so a test never hangs.
class ModalScript {
public:
    using Action = std::function<void()>;
    using Step = std::function<Action(QWidget* modal)>;
    void then(Step step) { steps_.push_back(std::move(step)); }
    bool done() const { return steps_.empty(); }
    std::string failure;  // what went wrong, empty when every step was met

    ModalScript() {
        QObject::connect(&timer_, &QTimer::timeout, [this] { poll(); });
        timer_.start(5);
    }

private:
    void poll() {
        QWidget* modal = QApplication::activeModalWidget();
        if (steps_.empty()) {
            if (!modal || modal == last_) return void(waited_ = 0);
            if (++waited_ > 400) {
                const auto* box = qobject_cast<QMessageBox*>(modal);
                failure = "an unexpected modal: " + modal->windowTitle().toStdString() +
                          (box ? " | " + box->text().toStdString() : std::string());
                modal->close();
                waited_ = 0;
            }
            return;
        }
        if (modal && modal != last_) {
            if (Action act = steps_.front()(modal)) {
                last_ = modal;
                steps_.pop_front();
                waited_ = 0;
                QTimer::singleShot(0, modal, act);
                return;
            }
        }
        if (!modal) last_ = nullptr;
        if (++waited_ > 1000) {
            failure = "a modal step was not met";
            steps_.clear();
            if (modal) modal->close();
        }
    }
    std::deque<Step> steps_;
    QTimer timer_;
    QPointer<QWidget> last_;  // the modal the last step answered, until it goes
    int waited_ = 0;
};

// The window as the user sees it, built by the schema in a fresh game folder that is the current folder.
class QtWindowTest {
public:
    QtWindowTest() : before_(QDir::currentPath()) {
        GlobalVarTable::resetForTests();
        QDir::setCurrent(folder.path());
        platform = std::make_unique<platform::qt::QtPlatform>();
        schema = std::make_unique<TClassMainForm_160FAB8>(*platform);
        schema->MainForm->start();
        main()->activateWindow();
        QApplication::setActiveWindow(main());
    }
    ~QtWindowTest() {
        schema.reset();
        platform.reset();
        Runtime::setLive(false);
        QDir::setCurrent(before_);
    }

    QWidget* main() const { return platform->qtWindows().mainWindow()->widget(); }
    template <class W>
    W* control(int id) const {
        return main()->findChild<W*>(QString::number(id));
    }
    QPushButton* button(int id) const { return control<QPushButton>(id); }
    QLineEdit* box(int id) const { return control<QLineEdit>(id); }
    void click(int id) { QTest::mouseClick(button(id), Qt::LeftButton); }
    std::string editorText() const { return schema->DefinitionMemo->text(0).toText(); }

    // A file of the game folder, written or read.
    std::string path(const std::string& relative) const { return QDir(folder.path()).filePath(QString::fromStdString(relative)).toStdString(); }
    void write(const std::string& relative, const std::string& bytes) const;
    std::string read(const std::string& relative) const;

    QTemporaryDir folder;
    std::unique_ptr<platform::qt::QtPlatform> platform;
    std::unique_ptr<TClassMainForm_160FAB8> schema;
    ModalScript modals;

private:
    QString before_;
};

// Steps for the real dialogs: type a name into the file dialog and press Enter; press a message box's button.
ModalScript::Step typeFileName(const std::string& name, std::string* title = nullptr);
ModalScript::Step pressBox(QMessageBox::StandardButton which, std::string* text = nullptr);
ModalScript::Step cancelDialog();

}  // namespace vantrel::qttest
