// Colours and fonts by role on Qt: the Windows colour values of the seam as QColor, and the program's font
// faces as the metric-compatible faces a Linux desktop has.
#pragma once

#include <QColor>
#include <QFont>

#include <cstdint>

#include "platform/platform.h"

namespace vantrel::platform::qt {

// A colour value 0x00BBGGRR, or the system colour its index names, in the classic Windows scheme: the editor
// and the boxes show the same colours whatever the desktop's theme.
QColor toQColor(std::uint32_t color);

// The font for a description at the seam's 96 dots per inch: "Courier New" as Liberation Mono, "MS Sans Serif"
// as the desktop's sans face, at the pixel size Windows gives the points.
QFont toQFont(const TFontRec& rec);

}  // namespace vantrel::platform::qt
