// Starting programs on Qt, and opening a document in the user's text editor.
#include "platform/qt/qt_processes.h"

#include <QDir>
#include <QProcess>

#include <cstdlib>

#include "platform/qt/qt_windows.h"

namespace vantrel::platform::qt {

// The folder is taken once, here, so a later change of the current folder does not move where
// programs start.
QtProcesses::QtProcesses(QtWindows& windows) : windows_(windows), startFolder_(toBytes(QDir::currentPath())) {}

int QtProcesses::startProgram(const ProgramStart& start) {
    if (start.programPath.empty()) return 2;
    QStringList args = QProcess::splitCommand(fromBytes(start.commandLine));
    // The first word is the program's own name, and programPath already stands for it: "prog -a "b
    // c"" leaves the arguments -a and b c.
    if (!args.isEmpty()) args.removeFirst();
    const QString folder = fromBytes(start.workingFolder.empty() ? startFolder_ : start.workingFolder);
    // As with WinExec, a result above 31 means started. How the detached program ends is not seen
    // here.
    return QProcess::startDetached(fromBytes(start.programPath), args, folder) ? 33 : 2;
}

int QtProcesses::openInTextEditor(const DocumentOpen& open) {
    const QString folder = fromBytes(open.program.workingFolder.empty() ? startFolder_ : open.program.workingFolder);
    // A relative document is taken from the working folder: "../a.txt" in /g/src becomes /g/a.txt.
    // An absolute one keeps its place.
    const QString path = QDir::cleanPath(QDir(folder).absoluteFilePath(fromBytes(open.document)));
    QStringList args;
    QString program = QStringLiteral("xdg-open");
    const char* editor = std::getenv("VANTREL_EDITOR");
    if (editor && *editor) {
        args = QProcess::splitCommand(QString::fromLocal8Bit(editor));
        // A setting of blanks alone passes the test above but splits into no words.
        if (args.isEmpty()) {
            tellCannotOpen(toBytes(path), "the setting VANTREL_EDITOR names no program.");
            return 2;
        }
        program = args.takeFirst();
    }
    args << path;
    // Not detached: an end with a failure (xdg-open finds no handler, the editor cannot open the file) is
    // told too. The program is not waited for.
    auto* process = new QProcess();
    process->setWorkingDirectory(folder);
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    const std::string shown = toBytes(path), name = toBytes(program);
    // The texts are captured by value because this runs after the function has returned. The
    // process is deleted later, not at once, since it is still sending this signal.
    QObject::connect(process, &QProcess::finished, [this, process, shown, name](int code, QProcess::ExitStatus status) {
        if (status != QProcess::NormalExit || code != 0)
            tellCannotOpen(shown, name + " ended with exit code " + std::to_string(code) + ".");
        process->deleteLater();
    });
    process->start(program, args);
    // This blocks for at most five seconds, and only for the start.
    if (!process->waitForStarted(5000)) {
        const std::string reason = toBytes(process->errorString());
        // Disconnected first, so that deleting the process cannot set off the finished handler and
        // a second message. The reason is copied before that, while the process still exists.
        process->disconnect();
        delete process;
        tellCannotOpen(shown, name + ": " + reason + ".");
        return 2;
    }
    return 33;
}

void QtProcesses::tellCannotOpen(const std::string& path, const std::string& reason) {
    // Before a main window is created the caption is empty. The box is modal, so callers go on
    // only once it is closed.
    const std::string caption = windows_.mainWindow() ? toBytes(windows_.mainWindow()->widget()->windowTitle()) : "";
    windows_.errorBox(caption, "Cannot open \"" + path + "\" in a text editor: " + reason);
}

}  // namespace vantrel::platform::qt
