// The open and save dialogs on Qt.
#include "platform/qt/qt_dialogs.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

#include <algorithm>

#include "platform/qt/qt_windows.h"

namespace vantrel::platform::qt {

// Splits the text at each '|' and reads the parts as pairs of label and patterns, giving one Qt
// filter per pair: "Text|*.txt;*.md|All|*.*" becomes "Text (*.txt *.md)" and "All (*)". The order
// is kept, since runFileDialog turns a filter's position into its index.
std::vector<std::string> nameFilters(const std::string& text) {
    std::vector<std::string> parts;
    // With <=, an empty part after a final '|' still counts; with no '|' left, end is the size and
    // start passes it, which ends the loop.
    for (std::size_t start = 0; start <= text.size();) {
        const std::size_t end = std::min(text.find('|', start), text.size());
        parts.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    std::vector<std::string> filters;
    for (std::size_t i = 0; i < parts.size(); i += 2) {
        // A label without a partner gets an empty pattern, which becomes "*" below.
        std::string pattern = i + 1 < parts.size() ? parts[i + 1] : std::string();
        std::replace(pattern.begin(), pattern.end(), ';', ' ');
        // assign(1, '*'): GCC 12 warns wrongly (-Wrestrict) on the literal's assignment here.
        if (pattern.empty() || pattern == "*.*") pattern.assign(1, '*');
        filters.push_back(parts[i] + " (" + pattern + ")");
    }
    return filters;
}

bool QtDialogs::runFileDialog(const FileDialogRequest& request, FileDialogResult& result) {
    QFileDialog dialog(static_cast<QWidget*>(request.owner), fromBytes(request.title));
    dialog.setAcceptMode(request.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    const bool multi = !request.save && (request.flags & kOfnAllowMultiSelect);
    dialog.setFileMode(request.save ? QFileDialog::AnyFile : multi ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    // Qt asks before overwriting unless told not to, so the question is switched off when the flag
    // is missing.
    if (request.save && !(request.flags & kOfnOverwritePrompt)) dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.setDirectory(QDir(fromBytes(request.initialDir.empty() ? std::string(".") : request.initialDir)).absolutePath());
    QStringList filters;
    if (!request.filter.empty()) {
        for (const std::string& f : nameFilters(request.filter)) filters << fromBytes(f);
        dialog.setNameFilters(filters);
        // The index counts from 1; 0 or one past the list leaves Qt's own selection.
        if (request.filterIndex > 0 && request.filterIndex <= std::uint32_t(filters.size()))
            dialog.selectNameFilter(filters[int(request.filterIndex) - 1]);
    }
    if (!request.presetName.empty()) dialog.selectFile(fromBytes(request.presetName));
    // A cancelled dialog leaves the caller's result untouched.
    if (dialog.exec() != QDialog::Accepted) return false;
    result = {};
    result.throughCodePage = false;  // UTF-8 names, as the file system has them
    for (const QString& f : dialog.selectedFiles())
        result.paths.push_back(toBytes(QDir::cleanPath(QFileInfo(f).absoluteFilePath())));
    if (result.paths.empty()) return false;
    // As the system dialog keeps it: the one name chosen; none for several.
    if (result.paths.size() == 1) result.fileName = result.paths.front();
    // Back to counting from 1: the second filter is found at 1 and reported as 2. Without filters
    // nothing is found, and 1 is reported.
    const int index = filters.indexOf(dialog.selectedNameFilter());
    result.filterIndex = index >= 0 ? std::uint32_t(index + 1) : 1;
    return true;
}

}  // namespace vantrel::platform::qt
