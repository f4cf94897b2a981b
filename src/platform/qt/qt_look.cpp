// Colours and fonts by role on Qt.
#include "platform/qt/qt_look.h"

#include <QFontDatabase>

namespace vantrel::platform::qt {

QColor toQColor(std::uint32_t color) {
    if (color & kSystemColor) {
        switch (color & 0xFF) {
            case 5: return QColor(255, 255, 255);   // COLOR_WINDOW
            case 8: return QColor(0, 0, 0);         // COLOR_WINDOWTEXT
            case 13: return QColor(0, 120, 215);    // COLOR_HIGHLIGHT
            case 14: return QColor(255, 255, 255);  // COLOR_HIGHLIGHTTEXT
            case 15: return QColor(240, 240, 240);  // COLOR_BTNFACE
            default: return QColor(0, 0, 0);
        }
    }
    return QColor(static_cast<int>(color & 0xFF), static_cast<int>((color >> 8) & 0xFF),
                  static_cast<int>((color >> 16) & 0xFF));
}

QFont toQFont(const TFontRec& rec) {
    QFont font;
    if (rec.face == "Courier New") {
        font = QFont(QStringLiteral("Liberation Mono"));
        font.setStyleHint(QFont::Monospace);
        font.setFixedPitch(true);
    } else if (rec.face == "MS Sans Serif") {
        font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    } else {
        font = QFont(QString::fromStdString(rec.face));
    }
    // Windows' character height for the points at 96 dots per inch; Qt scales it with the screen.
    font.setPixelSize(-fontPixelHeight(rec.size, 96));
    font.setBold(rec.bold);
    font.setItalic(rec.italic);
    font.setUnderline(rec.underline);
    font.setStrikeOut(rec.strikeOut);
    return font;
}

}  // namespace vantrel::platform::qt
