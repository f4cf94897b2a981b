// The clipboard on Qt.
#include "platform/qt/qt_clipboard.h"

#include <QClipboard>
#include <QGuiApplication>

#include "platform/qt/qt_windows.h"

namespace vantrel::platform::qt {

bool QtClipboard::putText(void*, const std::string& text) {
    if (text.empty()) {
        empty();
        return true;
    }
    return setText(text);
}

void QtClipboard::empty() { QGuiApplication::clipboard()->clear(); }

// The text up to its first NUL, as the system's text format holds it.
bool QtClipboard::setText(const std::string& text) {
    QGuiApplication::clipboard()->setText(fromBytes(text.substr(0, text.find('\0'))));
    return true;
}

void QtClipboard::readText(const std::function<void(std::string_view)>& read) {
    const QByteArray bytes = QGuiApplication::clipboard()->text().toUtf8();
    const qsizetype nul = bytes.indexOf('\0');
    read(std::string_view(bytes.constData(), static_cast<std::size_t>(nul < 0 ? bytes.size() : nul)));
}

}  // namespace vantrel::platform::qt
