// Colour values of the seam as GDI takes them.
#pragma once

#include <windows.h>

#include <cstdint>

#include "platform/platform.h"

namespace vantrel::platform::win32 {

// A Windows colour value 0x00BBGGRR, or the system colour its index names.
inline COLORREF toColorRef(std::uint32_t color) {
    if (color & kSystemColor) return GetSysColor(static_cast<int>(color & 0xFF));
    return static_cast<COLORREF>(color & 0x00FFFFFF);
}

}  // namespace vantrel::platform::win32
