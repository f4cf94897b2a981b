// The schema: creates the 31 elements in their fixed order, wires every link once, and frees
// the elements in exactly the reverse order.
#pragma once

#include <memory>
#include <vector>

#include "editor/hilight_memo.h"
#include "platform/platform.h"
#include "runtime/link.h"
#include "shell/control_ids.h"
#include "shell/visual.h"
#include "workflow/clipboard.h"
#include "workflow/file_dialog.h"
#include "workflow/file_part.h"
#include "workflow/format_str.h"
#include "workflow/hub.h"
#include "workflow/global_var.h"
#include "workflow/multi_str_data.h"
#include "workflow/replace.h"
#include "workflow/str_list.h"
#include "workflow/win_exec.h"

namespace vantrel {

// The main window's caption, which every message box of the program has too.
inline constexpr char kWindowCaption[] = "Vantrel 0.2";

// The properties the schema gives the editor element (its tests build editors with them too).
editor::EditorSettings definitionMemoSettings();
void setDefinitionMemoProperties(THIhilightMemo& memo, platform::Platform& platform);

class TClassMainForm_160FAB8 {
public:
    explicit TClassMainForm_160FAB8(platform::Platform& platform);
    ~TClassMainForm_160FAB8();
    TClassMainForm_160FAB8(const TClassMainForm_160FAB8&) = delete;
    TClassMainForm_160FAB8& operator=(const TClassMainForm_160FAB8&) = delete;

    // The one schema of the process, set as the first step of its construction.
    static TClassMainForm_160FAB8* instance() { return instance_; }

    // The elements, in creation order; the schema alone owns them (through owned_).
    THIMainForm* MainForm = nullptr;
    THIhilightMemo* DefinitionMemo = nullptr;
    THIEdit* SourceFolderEdit = nullptr;
    THIEdit* TargetFolderEdit = nullptr;
    THIButton* LoadButton = nullptr;
    THIButton* ClearButton = nullptr;
    THIButton* GoButton = nullptr;
    THIButton* IncludeLineButton = nullptr;
    THIButton* OpenIndexButton = nullptr;
    THIButton* PushButton = nullptr;
    THIODialog* OpenDialog = nullptr;
    THIButton* DevicesButton = nullptr;
    THIButton* ActorsButton = nullptr;
    THIReplace* SlashReplace = nullptr;
    THIHub* LoadHub = nullptr;
    THIMultiStrData* PathSplitter = nullptr;
    THIFormatStr* FolderFormat = nullptr;
    THIFormatStr* ActorsFormat = nullptr;
    THIFormatStr* DevicesFormat = nullptr;
    THIReplace* FolderReplace = nullptr;
    THIStrList* DefinitionList = nullptr;
    THIHub* SaveHub = nullptr;
    THISDialog* SaveDialog = nullptr;
    THIFilePartElm* FileNamePart = nullptr;
    THIHub* GoHub = nullptr;
    THIGlobalVar* FileNameVar = nullptr;
    THIFormatStr* IncludeFormat = nullptr;
    THIClipboard* ClipboardPort = nullptr;
    THIFormatStr* IncludePathFormat = nullptr;
    THIWinExec* IndexLauncher = nullptr;
    THIHub* IncludeHub = nullptr;

private:
    template <class T, class... Args>
    T* add(Args&&... args);
    void createElements();
    void setLinks();
    // The road behind a button, with memory running out inside it told as "Not enough memory to <what>".
    // With `tell`, what is told is made from the value the road starts with (before the road uses it
    // up), and is `what` only when even that finds no memory.
    WorkPoint withMemory(WorkPoint road, const char* what, std::string (*tell)(const TData& v) = nullptr);

    static inline TClassMainForm_160FAB8* instance_ = nullptr;
    platform::Platform& platform_;
    std::vector<std::unique_ptr<Element>> owned_;
};

}  // namespace vantrel
