// The editor's own window on Qt: a QAbstractScrollArea painted through the editor's drawing surface with QPainter.
#pragma once

#include <QWidget>

#include <memory>

#include "platform/editor_window.h"
#include "platform/platform.h"

namespace vantrel::platform::qt {

// settings.rect is the docked rectangle in the parent's client area; settings.font the editor font.
std::unique_ptr<EditorWindow> createQtEditorWindow(QWidget* parent, const ControlSettings& settings,
                                                   EditorWindowClient& client);

}  // namespace vantrel::platform::qt
