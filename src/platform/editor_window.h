// The editor's window as the portable editor sees it, and what the window reports back.
#pragma once

namespace vantrel::platform {

// Reports from the editor's window to the editor (keys, mouse, paint, focus).
class EditorWindowClient {
public:
    virtual ~EditorWindowClient() = default;
};

// The editor's own window.
class EditorWindow {
public:
    virtual ~EditorWindow() = default;
    virtual void focus() = 0;
    virtual void invalidate() = 0;
};

}  // namespace vantrel::platform
