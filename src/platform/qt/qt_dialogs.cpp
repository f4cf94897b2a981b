// The open and save dialogs on Qt.
#include "platform/qt/qt_dialogs.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

#include <algorithm>

#include "platform/qt/qt_windows.h"

namespace vantrel::platform::qt {

std::vector<std::string> nameFilters(const std::string& bytes) {
    std::vector<std::string> parts;
    for (std::size_t start = 0; start < bytes.size();) {
        const std::size_t end = std::min(bytes.find('\0', start), bytes.size());
        if (end == start) break;  // the closing double NUL
        parts.push_back(bytes.substr(start, end - start));
        start = end + 1;
    }
    std::vector<std::string> filters;
    for (std::size_t i = 0; i < parts.size(); i += 2) {
        std::string pattern = i + 1 < parts.size() ? parts[i + 1] : std::string();
        std::replace(pattern.begin(), pattern.end(), ';', ' ');
        if (pattern.empty() || pattern == "*.*") pattern = "*";
        filters.push_back(parts[i] + " (" + pattern + ")");
    }
    return filters;
}

bool writeChosen(std::vector<char>& buffer, const std::vector<std::string>& paths, bool multiSelect) {
    std::string bytes;
    if (paths.size() == 1 || !multiSelect) {
        bytes = paths.empty() ? std::string() : paths.front();
        bytes += '\0';
    } else {
        // The folder of the first, then each name: the dialog names files of one folder.
        const std::string folder = paths.front().substr(0, paths.front().rfind('/'));
        bytes = (folder.empty() ? std::string("/") : folder) + '\0';
        for (const std::string& p : paths) bytes += p.substr(p.rfind('/') + 1) + '\0';
    }
    bytes += '\0';
    if (bytes.size() > buffer.size()) return false;
    std::fill(buffer.begin(), buffer.end(), '\0');
    std::copy(bytes.begin(), bytes.end(), buffer.begin());
    return true;
}

bool QtDialogs::runFileDialog(FileDialogRequest& request) {
    QFileDialog dialog(static_cast<QWidget*>(request.owner), fromBytes(request.title));
    dialog.setAcceptMode(request.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    const bool multi = !request.save && (request.flags & kOfnAllowMultiSelect);
    dialog.setFileMode(request.save ? QFileDialog::AnyFile : multi ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    if (request.save && !(request.flags & kOfnOverwritePrompt)) dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.setDirectory(QDir(fromBytes(request.initialDir.empty() ? std::string(".") : request.initialDir)).absolutePath());
    if (request.hasFilter) {
        QStringList filters;
        for (const std::string& f : nameFilters(request.filter)) filters << fromBytes(f);
        dialog.setNameFilters(filters);
        if (request.filterIndex > 0 && request.filterIndex <= std::uint32_t(filters.size()))
            dialog.selectNameFilter(filters[int(request.filterIndex) - 1]);
    }
    const std::string preset(request.file.begin(), std::find(request.file.begin(), request.file.end(), '\0'));
    if (!preset.empty()) dialog.selectFile(fromBytes(preset));
    if (dialog.exec() != QDialog::Accepted) return false;
    std::vector<std::string> paths;
    for (const QString& f : dialog.selectedFiles()) paths.push_back(toBytes(QDir::cleanPath(QFileInfo(f).absoluteFilePath())));
    if (paths.empty() || !writeChosen(request.file, paths, multi)) return false;
    const int index = dialog.nameFilters().indexOf(dialog.selectedNameFilter());
    request.filterIndex = index >= 0 ? std::uint32_t(index + 1) : 1;
    return true;
}

}  // namespace vantrel::platform::qt
