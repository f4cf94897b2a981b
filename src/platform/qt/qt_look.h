// Colours and fonts by role on Qt: each role the schema gives in its own form here, the same whatever the desktop's
// theme, and the program's faces as the metric-compatible faces a Linux desktop has.
#pragma once

#include <QColor>
#include <QFont>

#include <cstdint>
#include <utility>
#include <vector>

#include "platform/platform.h"

namespace vantrel::platform::qt {

// A colour value 0x00BBGGRR, or the selection's system colours (the editor draws its selection in them) in the
// classic Windows scheme.
QColor toQColor(std::uint32_t color);

// A colour by its role: the window's face and the backgrounds as the Win32 window shows them by default, the
// editor's text and its rule words in their values; with no role, the value.
QColor roleColor(ColorRole role, std::uint32_t value);

// A font by its role, at the pixel size Windows gives the points at the seam's 96 dots per inch: the editor's
// fixed font as Liberation Mono, the button face font as the desktop's sans face; with no role, the face named.
QFont roleFont(FontRole role, const TFontRec& rec);

// The colours a control draws, found by the values the schema gave their roles: a value that is one of them is drawn
// in its role's colour, any other as itself.
class RolePalette {
public:
    explicit RolePalette(const ControlSettings& settings);
    QColor operator()(std::uint32_t value) const;

private:
    std::vector<std::pair<std::uint32_t, QColor>> roles_;
};

}  // namespace vantrel::platform::qt
