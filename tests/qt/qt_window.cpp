// The Qt tier's fixture: files of the scratch game folder, and the steps that answer the real dialogs.
#include "qt/qt_window.h"

#include <QFile>
#include <QFileDialog>
#include <QMessageBox>

namespace vantrel::qttest {

void QtWindowTest::write(const std::string& relative, const std::string& bytes) const {
    const QString p = QString::fromStdString(path(relative));
    // QFile creates a file but not the folders above it, so for "Item.rte/Item.ini" the folder
    // Item.rte must be there first.
    QDir().mkpath(QFileInfo(p).path());
    QFile f(p);
    // Without the Text flag no line end is translated: "\r\n" and a lone "\n" reach the disk as
    // given, and an older file is truncated.
    f.open(QIODevice::WriteOnly);
    f.write(bytes.data(), static_cast<qint64>(bytes.size()));
}

std::string QtWindowTest::read(const std::string& relative) const {
    QFile f(QString::fromStdString(path(relative)));
    // An empty file gives "", so the marker tells it from one that can't be opened.
    if (!f.open(QIODevice::ReadOnly)) return "<missing>";
    return f.readAll().toStdString();
}

ModalScript::Step typeFileName(const std::string& name, std::string* title) {
    return [name, title](QWidget* modal) -> ModalScript::Action {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        auto* edit = dialog ? dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")) : nullptr;
        // An empty action makes ModalScript::poll keep this step and ask again at its next tick.
        if (!edit) return {};
        if (title) *title = dialog->windowTitle().toStdString();
        // Runs later from a timer bound to the dialog, so name is held by value.
        return [edit, name] {
            edit->setFocus();
            edit->setText(QString::fromStdString(name));
            QTest::keyClick(edit, Qt::Key_Return);
        };
    };
}

ModalScript::Step pressBox(QMessageBox::StandardButton which, std::string* text) {
    return [which, text](QWidget* modal) -> ModalScript::Action {
        auto* box = qobject_cast<QMessageBox*>(modal);
        if (!box || !box->button(which)) return {};
        // Filled on the match, before the click closes the box; text must outlive the step.
        if (text) *text = box->windowTitle().toStdString() + "|" + box->text().toStdString();
        return [box, which] { QTest::mouseClick(box->button(which), Qt::LeftButton); };
    };
}

ModalScript::Step cancelDialog() {
    return [](QWidget* modal) -> ModalScript::Action {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        if (!dialog) return {};
        return [dialog] { dialog->reject(); };
    };
}

}  // namespace vantrel::qttest
