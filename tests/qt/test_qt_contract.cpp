// The contract's cases on the Qt backend: clicks and keys through QTest, the real file dialogs and message boxes
// answered as they come up, the files of a real scratch game folder, an editor that writes down what it was given.
#include <QFile>
#include <QFileDialog>
#include <QGuiApplication>
#include <QClipboard>

#include <optional>

#include <unistd.h>

#include "contract/contract_cases.h"
#include "qt/qt_window.h"

using namespace vantrel;

namespace {

using contract::Need;

class QtBackend : public contract::Backend {
public:
    QtBackend() {
        QObject::connect(&poll_, &QTimer::timeout, [this] { answerModal(); });
        poll_.start(5);
    }
    ~QtBackend() override {
        w_.reset();
        qunsetenv("VANTREL_EDITOR");
    }
    std::string cannot(Need need) const override {
        if (need == Need::MissingNameInDialog) return "the open dialog takes only names of files that are there";
        if (need == Need::UnreadableFile && geteuid() == 0) return "root reads every file, whatever its rights";
        return {};
    }
    void makeWindow() override {
        w_ = std::make_unique<qttest::QtWindowTest>();
        // An editor that writes down the document it was given.
        write("editor.sh", "#!/bin/sh\nprintf '%s\\n' \"$1\" >> \"$0.log\"\n");
        QFile::setPermissions(QString::fromStdString(path("editor.sh")), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        qputenv("VANTREL_EDITOR", QByteArray::fromStdString(path("editor.sh")));
    }
    // The click returns when the road has run, the modals it opened answered on the way.
    void press(int id) override {
        w_->click(id);
        QCoreApplication::processEvents();
    }
    void type(int id, const std::string& chars) override {
        QLineEdit* box = w_->box(id);
        box->setFocus();
        box->setCursorPosition(static_cast<int>(box->text().size()));
        QTest::keyClicks(box, QString::fromStdString(chars));
    }
    std::string text(int id) const override { return w_->box(id)->text().toStdString(); }
    std::string editorText() const override { return w_->editorText(); }
    std::string fileNameVar() const override { return w_->schema->FileNameVar->value(0).toText(); }
    void answerNextDialog(std::vector<std::string> paths, bool replace) override {
        pending_ = std::move(paths);
        replace_ = replace;
    }
    std::string clipboardText() const override { return QGuiApplication::clipboard()->text().toStdString(); }
    std::string lastBox() const override { return lastBox_; }
    std::vector<std::string> openedDocuments() const override {
        for (int i = 0; i < 400 && read("editor.sh.log") == "<missing>"; ++i) QTest::qWait(5);
        std::vector<std::string> out;
        const QString log = QString::fromStdString(read("editor.sh.log"));
        for (const QString& line : log.split('\n', Qt::SkipEmptyParts))
            if (line != QStringLiteral("<missing>")) out.push_back(line.toStdString());
        // The started editor's end is waited for, so that the window has seen it before the test goes on.
        for (int i = 0; i < 400 && hasChildren(); ++i) QTest::qWait(5);
        QTest::qWait(5);
        return out;
    }
    void focus(int id) override { w_->control<QWidget>(id)->setFocus(); }
    int focused() const override { return QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toInt() : 0; }
    void key(const std::string& name) override {
        const Qt::Key k = name == "Return" ? Qt::Key_Return
                          : name == "Space" ? Qt::Key_Space
                          : name == "Tab"   ? Qt::Key_Tab
                                            : Qt::Key_Backtab;
        QTest::keyClick(QApplication::focusWidget(), k, k == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
    }
    std::string path(const std::string& relative) const override { return w_->path(relative); }
    void write(const std::string& relative, const std::string& bytes) override { w_->write(relative, bytes); }
    std::string read(const std::string& relative) const override { return w_->read(relative); }
    void folder(const std::string& relative) override { QDir().mkpath(QString::fromStdString(path(relative))); }
    void makeUnreadable(const std::string& relative) override {
        QFile::setPermissions(QString::fromStdString(path(relative)), QFileDevice::Permissions());
    }

private:
    // Whether a program this process started still runs (or is not yet reaped).
    static bool hasChildren() {
        for (const QString& task : QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            QFile f(QStringLiteral("/proc/self/task/%1/children").arg(task));
            if (f.open(QIODevice::ReadOnly) && !f.readAll().trimmed().isEmpty()) return true;
        }
        return false;
    }
    // The modal up now, answered once from a timer of its own (so that one it opens in turn is answered too): a file
    // dialog with the pending answer (none: cancelled), the question whether to replace a file with the pending
    // choice, any other box read and closed with its first button.
    void answerModal() {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || modal == last_) return;
        last_ = modal;
        if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
            const std::vector<std::string> paths = pending_.value_or(std::vector<std::string>{});
            pending_.reset();
            QTimer::singleShot(0, dialog, [dialog, paths] { choose(dialog, paths); });
        } else if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            QAbstractButton* answer = box->button(QMessageBox::No) ? box->button(replace_ ? QMessageBox::Yes : QMessageBox::No)
                                                                   : box->buttons().value(0);
            if (!box->button(QMessageBox::No)) lastBox_ = box->text().toStdString();
            QTimer::singleShot(0, box, [answer] { QTest::mouseClick(answer, Qt::LeftButton); });
        }
    }
    static void choose(QFileDialog* dialog, const std::vector<std::string>& paths) {
        if (paths.empty()) return dialog->reject();
        auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        edit->setFocus();
        if (paths.size() == 1) {
            edit->setText(QString::fromStdString(paths[0]));
        } else {
            dialog->setDirectory(QFileInfo(QString::fromStdString(paths[0])).path());
            QString names;
            for (const std::string& p : paths) names += "\"" + QFileInfo(QString::fromStdString(p)).fileName() + "\" ";
            edit->setText(names.trimmed());
        }
        QTest::keyClick(edit, Qt::Key_Return);
    }

    std::unique_ptr<qttest::QtWindowTest> w_;
    QTimer poll_;
    QPointer<QWidget> last_;
    std::optional<std::vector<std::string>> pending_;
    bool replace_ = true;
    std::string lastBox_;
};

}  // namespace

namespace vantrel::contract {
INSTANTIATE_TEST_SUITE_P(Qt, Contract,
                         ::testing::Values(BackendFactory{"Qt", [] { return std::make_unique<QtBackend>(); }}), nameOf);
}  // namespace vantrel::contract
