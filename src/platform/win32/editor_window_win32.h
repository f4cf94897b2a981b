// The editor's own window class "VantrelMemo": GDI drawing, caret, scroll bars, keys, mouse, pop-up list.
#pragma once

#include <windows.h>

#include <memory>

#include "platform/editor_window.h"
#include "platform/platform.h"

// spec.rect is the docked rectangle in the parent's client area; spec.font the editor font.
std::unique_ptr<vantrel::platform::EditorWindow> createWin32EditorWindow(HWND parent,
                                                                         const vantrel::platform::ControlSpec& spec,
                                                                         vantrel::platform::EditorWindowClient& client,
                                                                         HINSTANCE instance, int dpiY);
