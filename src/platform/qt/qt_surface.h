// The editor's drawing surface on a QPainter, in cells of the editor font: every byte one cell.
#pragma once

#include <QFont>
#include <QPainter>

#include <array>

#include "platform/editor_window.h"
#include "platform/qt/qt_look.h"

namespace vantrel::platform::qt {

class PainterSurface : public DrawSurface {
public:
    PainterSurface(QPainter& painter, int cellW, int cellH, int ascent, const std::array<QFont, 16>& fonts,
                   const RolePalette& colors)
        : p_(painter), cw_(cellW), ch_(cellH), ascent_(ascent), fonts_(fonts), colors_(colors) {}
    void fillCells(int col, int row, int cols, int rows, std::uint32_t color) override;
    void textRun(int col, int row, std::string_view text, std::uint32_t fg, std::uint32_t bg,
                 std::uint8_t style) override;
    void marginMark(int col, int row, bool zigzag, std::uint32_t color) override;

private:
    QPainter& p_;
    int cw_, ch_, ascent_;
    const std::array<QFont, 16>& fonts_;
    const RolePalette& colors_;  // the editor's colours by role
};

}  // namespace vantrel::platform::qt
