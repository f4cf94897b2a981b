// The editor's window for tests: remembers what the editor asked of it.
#pragma once

#include "platform/editor_window.h"
#include "platform/platform.h"

namespace vantrel::platform::headless {

class HeadlessEditorWindow : public EditorWindow {
public:
    HeadlessEditorWindow(const ControlSpec& spec, EditorWindowClient& client) : spec(spec), client(client) {}
    void focus() override { ++focusCount; }
    void invalidate() override { ++invalidateCount; }
    ControlSpec spec;
    EditorWindowClient& client;
    int focusCount = 0, invalidateCount = 0;
};

}  // namespace vantrel::platform::headless
