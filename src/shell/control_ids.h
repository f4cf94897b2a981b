// The control ids of the main window's controls: one list for the program and the tests that drive it.
#pragma once

namespace vantrel {

// Control ids of the visual elements, in creation order (never IDOK or IDCANCEL).
enum ControlId : int {
    kIdDefinitionMemo = 101,
    kIdSourceFolderEdit,
    kIdTargetFolderEdit,
    kIdLoadButton,
    kIdClearButton,
    kIdGoButton,
    kIdIncludeLineButton,
    kIdOpenIndexButton,
    kIdPushButton,
    kIdDevicesButton = 110,
    kIdActorsButton,
};

}  // namespace vantrel
