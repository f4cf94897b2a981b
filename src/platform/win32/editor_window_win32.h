// The editor's own window class "VantrelMemo": GDI drawing, caret, scroll bars, keys, mouse, pop-up list.
#pragma once

#include <windows.h>

#include <memory>

#include "platform/editor_window.h"
#include "platform/platform.h"

namespace vantrel::platform::win32 {

// settings.rect is the docked rectangle in the parent's client area; settings.font the editor font.
std::unique_ptr<EditorWindow> createWin32EditorWindow(HWND parent, const ControlSettings& settings,
                                                      EditorWindowClient& client, HINSTANCE instance, int dpiY);

}  // namespace vantrel::platform::win32
