// The schema's roads on the Qt backend, driven as a user drives them: the real dialogs and message boxes
// answered from the test, clicks and keys through QTest, the files of a real scratch folder.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QFile>
#include <QFileDialog>
#include <QGuiApplication>
#include <QProcess>

#include <cstdlib>

#include "qt/qt_window.h"
#include "shell/control_ids.h"

using namespace vantrel;
using vantrel::qttest::QtWindowTest;

namespace {

// A test queues its answers with modals.then() before the click or key that opens the dialog, then
// calls settle() before reading anything those answers filled in.
class QtRoads : public ::testing::Test, public QtWindowTest {
protected:
    // GoogleTest runs this after a failed ASSERT as well, so a test that returns early still
    // reports a stray modal.
    void TearDown() override { EXPECT_EQ(modals.failure, "") << "no modal may be left unanswered"; }
    // Waits, with a bound, until the modal steps are met.
    void settle() {
        // qWait() runs the event loop, which the dialogs and their queued answers need in order to
        // proceed. 2000 rounds of 5 ms give about ten seconds before the wait gives up.
        for (int i = 0; i < 2000 && !modals.done(); ++i) QTest::qWait(5);
        // Checked again after the loop, because the loop also ends when its bound runs out with
        // steps still open.
        EXPECT_TRUE(modals.done());
        EXPECT_EQ(modals.failure, "");
    }
};

TEST_F(QtRoads, ControlsStandWhereTheWin32WindowHasThemInTabOrder) {
    EXPECT_EQ(main()->windowTitle().toStdString(), "Vantrel 0.2");
    EXPECT_EQ(main()->size(), QSize(488, 569));
    EXPECT_FALSE(main()->windowFlags() & Qt::WindowMaximizeButtonHint);
    // Equal minimum and maximum sizes are how Qt expresses a window of fixed size.
    EXPECT_EQ(main()->minimumSize(), main()->maximumSize()) << "the frame cannot be dragged";
    // The editor takes all the room below the controls: it starts at 114 and is 455 high, which
    // makes the window's 569.
    EXPECT_EQ(control<QWidget>(kIdDefinitionMemo)->geometry(), QRect(0, 114, 488, 455));
    EXPECT_EQ(box(kIdSourceFolderEdit)->geometry(), QRect(5, 90, 435, 20));
    EXPECT_EQ(box(kIdTargetFolderEdit)->geometry(), QRect(5, 65, 435, 20));
    const struct {
        int id;
        const char* text;
        QRect rect;
    } buttons[] = {{kIdLoadButton, "Load", {10, 10, 55, 50}},       {kIdClearButton, "Cleare", {70, 10, 55, 50}},
                   {kIdGoButton, "GO!", {130, 10, 55, 50}},         {kIdIncludeLineButton, "Device.ini", {190, 10, 55, 50}},
                   {kIdOpenIndexButton, "*Device*", {250, 10, 55, 50}}, {kIdPushButton, "Push", {440, 90, 45, 20}},
                   {kIdDevicesButton, "Devices", {425, 10, 55, 50}}, {kIdActorsButton, "Actors", {365, 10, 55, 50}}};
    for (const auto& b : buttons) {
        // An ASSERT, not an EXPECT, since the lines after it dereference the button.
        ASSERT_TRUE(button(b.id)) << b.text;
        EXPECT_EQ(button(b.id)->text().toStdString(), b.text);
        EXPECT_EQ(button(b.id)->geometry(), b.rect) << b.text;
        // In a dialog either property would let Enter press the button; the next test checks the
        // same rule with real keys.
        EXPECT_FALSE(button(b.id)->autoDefault() || button(b.id)->isDefault()) << b.text;
    }
    EXPECT_TRUE(button(kIdIncludeLineButton)->font().bold());
    EXPECT_EQ(button(kIdIncludeLineButton)->palette().color(QPalette::ButtonText), QColor(0, 255, 0));
    EXPECT_EQ(control<QWidget>(kIdDefinitionMemo)->font().family().toStdString(), "Liberation Mono");

    // Tab walks the creation order and wraps; from the editor it stays in the editor.
    const int order[] = {kIdSourceFolderEdit, kIdTargetFolderEdit, kIdLoadButton, kIdClearButton, kIdGoButton,
                         kIdIncludeLineButton, kIdOpenIndexButton, kIdPushButton, kIdDevicesButton, kIdActorsButton,
                         kIdDefinitionMemo};
    box(kIdSourceFolderEdit)->setFocus();
    // Starts at 1 because order[0] already has the focus: ten Tabs for the ten controls after it.
    // The object name carries the control id as a decimal number.
    for (std::size_t i = 1; i < std::size(order); ++i) {
        // The focus widget is asked for anew on each step, as QTest sends the key to the widget it
        // is given, wherever the focus is.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget()->objectName().toInt(), order[i]) << "step " << i;
    }
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget()->objectName().toInt(), kIdDefinitionMemo);
    EXPECT_EQ(editorText(), "        \r\n") << "a Tab in the editor is typed (as blanks, under auto-indent)";
    // Tab cannot lead out of the editor, so the wrap is shown backwards: Shift+Tab from the first
    // control has to land on the last.
    box(kIdSourceFolderEdit)->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget()->objectName().toInt(), kIdDefinitionMemo);
}

TEST_F(QtRoads, EnterPressesNoButtonAndSpaceDoes) {
    int clicks = 0;
    QObject::connect(button(kIdPushButton), &QPushButton::clicked, [&] { ++clicks; });
    button(kIdPushButton)->setFocus();
    QTest::keyClick(button(kIdPushButton), Qt::Key_Return);
    QTest::keyClick(button(kIdPushButton), Qt::Key_Enter);
    EXPECT_EQ(clicks, 0);
    QTest::keyClick(button(kIdPushButton), Qt::Key_Space);
    EXPECT_EQ(clicks, 1);
    box(kIdTargetFolderEdit)->setFocus();
    // Return in a text box must not reach Push either, so the count stays at the one click that
    // Space made.
    QTest::keyClick(box(kIdTargetFolderEdit), Qt::Key_Return);
    EXPECT_EQ(clicks, 1);

    // Space on Load opens the open dialog, with its title, the preset name and the initial folder.
    std::string title;
    // A step looks at the modal widget and returns what to do with it; the empty Action stands for
    // a widget that is not the expected dialog. The title is captured by reference, so it is read
    // after settle().
    modals.then([&](QWidget* w) -> qttest::ModalScript::Action {
        auto* d = qobject_cast<QFileDialog*>(w);
        if (!d) return {};
        title = d->windowTitle().toStdString();
        EXPECT_EQ(d->fileMode(), QFileDialog::ExistingFiles);
        EXPECT_EQ(d->directory().absolutePath(), QDir::current().absolutePath());
        // The name field is found by the object name it has in Qt's own file dialog; a native
        // dialog would have no such child.
        EXPECT_EQ(d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->text().toStdString(), "nul");
        return [d] { d->reject(); };
    });
    button(kIdLoadButton)->setFocus();
    QTest::keyClick(button(kIdLoadButton), Qt::Key_Space);
    settle();
    EXPECT_EQ(title, "Open Dialog");
}

TEST_F(QtRoads, TypicalUseThroughTheRealDialogs) {
    write("Mods/Pistol.rte/Pistol.ini", "FilePath = Pistol.rte/Images/Gun.png\r\n");
    write("Base.rte/Devices.ini", "");
    modals.then(qttest::typeFileName(path("Mods/Pistol.rte/Pistol.ini")));
    click(kIdLoadButton);
    settle();
    EXPECT_EQ(editorText(), "FilePath = Pistol.rte/Images/Gun.png\r\n");
    // Of Mods/Pistol.rte/Pistol.ini the box keeps the folder Pistol.rte/ with its slash, and the
    // bare file name goes to FileNameVar.
    EXPECT_EQ(box(kIdSourceFolderEdit)->text().toStdString(), "Pistol.rte/");
    EXPECT_EQ(schema->FileNameVar->value(0).toText(), "Pistol.ini");

    click(kIdDevicesButton);
    // Base.rte/Devices/ followed by the source folder from the box below, Pistol.rte/.
    EXPECT_EQ(box(kIdTargetFolderEdit)->text().toStdString(), "Base.rte/Devices/Pistol.rte/");
    // A backslash typed into the upper box turns into "/".
    box(kIdTargetFolderEdit)->setFocus();
    // With the cursor at the end, the typed characters are added to the folder and do not land
    // inside it.
    box(kIdTargetFolderEdit)->setCursorPosition(int(box(kIdTargetFolderEdit)->text().size()));
    QTest::keyClicks(box(kIdTargetFolderEdit), "x\\");
    EXPECT_EQ(box(kIdTargetFolderEdit)->text().toStdString(), "Base.rte/Devices/Pistol.rte/x/");
    // Two Backspaces take off the "/" and the "x", so GO below works with the folder that Devices
    // set.
    QTest::keyClick(box(kIdTargetFolderEdit), Qt::Key_Backspace);
    QTest::keyClick(box(kIdTargetFolderEdit), Qt::Key_Backspace);

    std::string saveTitle;
    QDir().mkpath(QString::fromStdString(path("Base.rte/Devices/Pistol.rte")));
    modals.then(qttest::typeFileName(path("Base.rte/Devices/Pistol.rte/Pistol.ini"), &saveTitle));
    click(kIdGoButton);
    settle();
    EXPECT_EQ(saveTitle, "Save Dialog");
    // GO puts the target folder in place of the source folder inside the path: Pistol.rte/ becomes
    // Base.rte/Devices/Pistol.rte/. A second line end follows the one the loaded text already had.
    EXPECT_EQ(read("Base.rte/Devices/Pistol.rte/Pistol.ini"), "FilePath = Base.rte/Devices/Pistol.rte/Images/Gun.png\r\n\r\n");

    // Saving again over it: the dialog asks, and No saves nothing; Yes replaces it.
    write("Base.rte/Devices/Pistol.rte/Pistol.ini", "old");
    // Three steps for one press: the name, No to the question about replacing, and a cancel,
    // because after No the file dialog is open again.
    modals.then(qttest::typeFileName(path("Base.rte/Devices/Pistol.rte/Pistol.ini")));
    modals.then(qttest::pressBox(QMessageBox::No));
    modals.then(qttest::cancelDialog());
    click(kIdGoButton);
    settle();
    EXPECT_EQ(read("Base.rte/Devices/Pistol.rte/Pistol.ini"), "old");
    modals.then(qttest::typeFileName(path("Base.rte/Devices/Pistol.rte/Pistol.ini")));
    modals.then(qttest::pressBox(QMessageBox::Yes));
    click(kIdGoButton);
    settle();
    // The list keeps every press's text, the one whose save was not made included.
    const std::string once = "FilePath = Base.rte/Devices/Pistol.rte/Images/Gun.png\r\n\r\n";
    // Three GO presses so far, the first save, the refused one and the confirmed one, make three
    // copies. The "old" is gone, so the file was replaced and not added to.
    EXPECT_EQ(read("Base.rte/Devices/Pistol.rte/Pistol.ini"), once + once + once);

    click(kIdIncludeLineButton);
    // The line joins the target folder and the file name, in the form an index file takes.
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), "IncludeFile = Base.rte/Devices/Pistol.rte/Pistol.ini");
}

TEST_F(QtRoads, LoadingTwoFilesAtOnceAndNamesAsLinuxHasThem) {
    write("Mods/Two.rte/a.ini", "first");
    write("Mods/Two.rte/b.ini", "second");
    modals.then([&](QWidget* w) -> qttest::ModalScript::Action {
        auto* d = qobject_cast<QFileDialog*>(w);
        if (!d) return {};
        // The folder is set first because the two quoted names carry no path and are resolved
        // against the dialog's folder.
        return [this, d] {
            d->setDirectory(QString::fromStdString(path("Mods/Two.rte")));
            auto* edit = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            edit->setText(QStringLiteral("\"a.ini\" \"b.ini\""));
            QTest::keyClick(edit, Qt::Key_Return);
        };
    });
    click(kIdLoadButton);
    settle();
    // With two files picked, the editor, the file name and the source folder show the last one.
    EXPECT_EQ(editorText(), "second\r\n");
    EXPECT_EQ(schema->FileNameVar->value(0).toText(), "b.ini");
    EXPECT_EQ(box(kIdSourceFolderEdit)->text().toStdString(), "Two.rte/");

    // A UTF-8 name comes through as its bytes, and the folder too.
    write("Mods/Grüße.rte/Flinte.ini", "x");
    modals.then(qttest::typeFileName(path("Mods/Grüße.rte/Flinte.ini")));
    click(kIdLoadButton);
    settle();
    EXPECT_EQ(box(kIdSourceFolderEdit)->text().toStdString(), "Grüße.rte/");

    // "?" is a character of a Linux name, not a character a code page lost.
    write("Mods/Why?.rte/A?.ini", "asked");
    modals.then(qttest::typeFileName(path("Mods/Why?.rte/A?.ini")));
    click(kIdLoadButton);
    settle();
    EXPECT_EQ(editorText(), "asked\r\n");
    EXPECT_EQ(schema->FileNameVar->value(0).toText(), "A?.ini");
}

TEST_F(QtRoads, DeviceOpensTheIndexInTheSetEditorOrSaysWhyNot) {
    write("Base.rte/Devices.ini", "IncludeFile = x\r\n");
    // An editor that writes down what it was given.
    const std::string log = path("editor.log");
    // The script writes each argument followed by "|", so the log shows where one argument ends
    // and the next begins. "$0.log" puts it beside the script as editor.sh.log.
    write("editor.sh", "#!/bin/sh\nprintf '%s|' \"$@\" > \"$0.log\"\n");
    // The shell has to read the script as well as the system execute it, so both rights are
    // needed.
    QFile::setPermissions(QString::fromStdString(path("editor.sh")), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    // The variable holds a command with an option; the log must show the option as an argument of
    // its own, ahead of the file.
    qputenv("VANTREL_EDITOR", QByteArray::fromStdString(path("editor.sh") + " --new-window"));
    click(kIdOpenIndexButton);
    // The editor is a separate process, so its log is polled for up to about two seconds; read()
    // gives "<missing>" while there is no file.
    for (int i = 0; i < 400 && read("editor.sh.log") == "<missing>"; ++i) QTest::qWait(5);
    EXPECT_EQ(read("editor.sh.log"), "--new-window|" + path("Base.rte/Devices.ini") + "|");

    // Nothing to open it with: a message box says so, naming the file.
    std::string said;
    qputenv("VANTREL_EDITOR", "/nonexistent/editor");
    modals.then(qttest::pressBox(QMessageBox::Ok, &said));
    click(kIdOpenIndexButton);
    settle();
    // The text caught from the box is its title, a "|" and the message. The part from the first
    // colon on is left out of the comparison.
    EXPECT_EQ(said.substr(0, said.find(':')), "Vantrel 0.2|Cannot open \"" + path("Base.rte/Devices.ini") + "\" in a text editor");
    // An editor that starts but fails is told too.
    qputenv("VANTREL_EDITOR", "false");
    modals.then(qttest::pressBox(QMessageBox::Ok, &said));
    click(kIdOpenIndexButton);
    settle();
    EXPECT_NE(said.find("exit code 1"), std::string::npos) << said;
    // The environment belongs to the whole process, so the variable would otherwise carry over
    // into later tests.
    qunsetenv("VANTREL_EDITOR");
}

}  // namespace
