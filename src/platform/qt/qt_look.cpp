// Colours and fonts by role on Qt.
#include "platform/qt/qt_look.h"

#include <QFontDatabase>

namespace vantrel::platform::qt {

QColor toQColor(std::uint32_t color) {
    // With the flag set, the low byte is a system colour index and no longer a red value; an index
    // other than the two selection colours gives black.
    if (color & kSystemColor) {
        switch (color & 0xFF) {
            case 13: return QColor(0, 120, 215);    // COLOR_HIGHLIGHT
            case 14: return QColor(255, 255, 255);  // COLOR_HIGHLIGHTTEXT
            default: return QColor(0, 0, 0);
        }
    }
    // Red is the lowest byte: 0x00D77800 gives red 0, green 120 (0x78) and blue 215 (0xD7).
    return QColor(static_cast<int>(color & 0xFF), static_cast<int>((color >> 8) & 0xFF),
                  static_cast<int>((color >> 16) & 0xFF));
}

// The face and background roles ignore value; the others leave the switch and are drawn in it.
QColor roleColor(ColorRole role, std::uint32_t value) {
    switch (role) {
        case ColorRole::WindowFace: return QColor(240, 240, 240);
        case ColorRole::BoxBackground:
        case ColorRole::EditorBackground: return QColor(255, 255, 255);
        case ColorRole::EditorText:
        case ColorRole::RuleWord:
        case ColorRole::None: break;
    }
    return toQColor(value);
}

QFont roleFont(FontRole role, const TFontRec& rec) {
    QFont font;
    switch (role) {
        case FontRole::EditorFixed:
            // If this face is not installed, the hint steers Qt to another monospaced one; the
            // editor's cells take their width from a single character.
            font = QFont(QStringLiteral("Liberation Mono"));
            font.setStyleHint(QFont::Monospace);
            font.setFixedPitch(true);
            break;
        case FontRole::ButtonFace: font = QFontDatabase::systemFont(QFontDatabase::GeneralFont); break;
        case FontRole::None: font = QFont(QString::fromStdString(rec.face)); break;
    }
    // Windows' character height for the points at 96 dots per inch; Qt scales it with the screen.
    font.setPixelSize(-fontPixelHeight(rec.size, 96));
    // Set after the switch, so the record's style also overrides the one the desktop's font brings
    // along.
    font.setBold(rec.bold);
    font.setItalic(rec.italic);
    font.setUnderline(rec.underline);
    font.setStrikeOut(rec.strikeOut);
    return font;
}

// The control's own colour goes in first. The lookup stops at the first match, so its role wins
// when a drawn colour has the same value.
RolePalette::RolePalette(const ControlSettings& settings) {
    roles_.emplace_back(settings.color, roleColor(settings.colorRole, settings.color));
    for (const RoleColor& c : settings.drawnColors) roles_.emplace_back(c.value, roleColor(c.role, c.value));
}

QColor RolePalette::operator()(std::uint32_t value) const {
    for (const auto& [v, color] : roles_)
        if (v == value) return color;
    return toQColor(value);
}

}  // namespace vantrel::platform::qt
