// The editor's drawing surface on a QPainter.
#include "platform/qt/qt_surface.h"

#include <QPolygon>

#include "platform/qt/qt_look.h"

namespace vantrel::platform::qt {

void PainterSurface::fillCells(int col, int row, int cols, int rows, std::uint32_t color) {
    p_.fillRect(col * cw_, row * ch_, cols * cw_, rows * ch_, colors_(color));
}

void PainterSurface::textRun(int col, int row, std::string_view text, std::uint32_t fg, std::uint32_t bg,
                             std::uint8_t style) {
    if (text.empty()) return;
    const int x = col * cw_, y = row * ch_;
    p_.fillRect(x, y, static_cast<int>(text.size()) * cw_, ch_, colors_(bg));
    p_.setFont(fonts_[style & 15]);
    p_.setPen(colors_(fg));
    // Each byte in its own cell, whatever the glyph's own advance; a byte is the Latin-1 character of its code.
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == ' ') continue;
        p_.drawText(x + static_cast<int>(i) * cw_, y + ascent_, QString(QChar(c)));
    }
}

void PainterSurface::marginMark(int col, int row, bool zigzag, std::uint32_t color) {
    p_.setPen(colors_(color));
    const int x = col * cw_, y = row * ch_;
    if (!zigzag) {
        p_.drawLine(x, y, x, y + ch_ - 1);
        return;
    }
    // A small zig-zag across the row: the line's text runs past the margin.
    QPolygon zig;
    zig << QPoint(x, y) << QPoint(x + 2, y + ch_ / 4) << QPoint(x - 2, y + ch_ / 2) << QPoint(x + 2, y + ch_ * 3 / 4)
        << QPoint(x, y + ch_);
    p_.drawPolyline(zig);
}

}  // namespace vantrel::platform::qt
