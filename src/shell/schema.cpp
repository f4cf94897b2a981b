// The schema's elements with their settings, and the links of the four roads.
#include "shell/schema.h"

#include <string>
#include <utility>

#include "editor/highlight.h"
#include "game/categories.h"
#include "runtime/out_of_memory.h"
#include "files/file_policy.h"

namespace vantrel {

namespace {

using platform::ControlSettings;
using platform::Rect;
using platform::TFontRec;

// Builds the window and its elements and joins them with links, so that a click, an edit or a file
// choice sets off a chain of work points. Values are pushed along event links, while side inputs
// such as a folder box's text are pulled through data links when a step needs them. All elements
// must exist before any link is made, because the links hold bare pointers to them. Nothing passes
// along the links until the main form is started, and the teardown switches them off again before
// the first element goes.
constexpr const char* kCaption = kWindowCaption;

TFontRec sansSerif(bool bold = false, std::uint32_t color = 0) {
    TFontRec f;
    f.face = "MS Sans Serif";
    f.size = 8;
    f.bold = bold;
    f.color = color;
    return f;
}

using platform::ColorRole;
using platform::FontRole;

// Every colour and font by its role, with its value.
ControlSettings control(int id, Rect rect, std::string text, ColorRole colorRole, std::uint32_t color, FontRole fontRole,
                        TFontRec font, bool sunken) {
    ControlSettings s;
    s.controlId = id;
    s.rect = rect;
    s.text = std::move(text);
    s.colorRole = colorRole;
    s.color = color;
    s.fontRole = fontRole;
    s.font = std::move(font);
    s.sunken = sunken;
    return s;
}

ControlSettings box(int id, Rect rect) {
    return control(id, rect, "", ColorRole::BoxBackground, platform::kColorWindow, FontRole::ButtonFace, sansSerif(),
                   true);
}

ControlSettings button(int id, Rect rect, std::string caption, TFontRec font = sansSerif()) {
    return control(id, rect, std::move(caption), ColorRole::WindowFace, platform::kColorBtnFace, FontRole::ButtonFace,
                   std::move(font), false);
}

// The colour the editor's one rule gives the words it matches (its second field).
std::uint32_t ruleWordColor(const std::string& rules) {
    const std::size_t from = rules.find('=') + 1, to = rules.find('=', from);
    std::uint32_t color = 0;
    editor::colourFromField(std::string_view(rules).substr(from, to - from), color);
    return color;
}

// An event link to a member work point of an element.
template <class T>
WorkPoint to(T* target, void (T::*op)(TData&, std::uint16_t)) {
    // The lambda keeps the bare pointer, so the element must outlive the link. The value goes on
    // by reference: what the work point does to it is seen by the caller.
    return [target, op](TData& v, std::uint16_t i) { (target->*op)(v, i); };
}

// A data link from a member value getter of an element.
template <class T>
ValueGetter from(T* source, TData (T::*get)(std::uint16_t) const) {
    // The getter runs at each reading, not when the link is made, so a step sees what the box or
    // editor holds at that moment.
    return [source, get](std::uint16_t i) { return (source->*get)(i); };
}
// A pointer to a non-const member does not match the overload above, so such getters need this
// one.
template <class T>
ValueGetter from(T* source, TData (T::*get)(std::uint16_t)) {
    return [source, get](std::uint16_t i) { return (source->*get)(i); };
}

}  // namespace

editor::EditorSettings definitionMemoSettings() {
    editor::EditorSettings s;
    s.rules = "Base.rte=Blue=U";
    s.highlight = true;
    s.matchMode = 0;
    s.match = {0, 0};  // "Courier New" 8, regular, black: only its colour and style count
    s.readOnly = false;
    s.overwrite = false;
    s.autoIndent = true;
    s.completion = true;
    s.completionMinPrefix = 2;
    s.rightMargin = true;
    s.marginColumn = 80;
    s.marginColor = 0xFF0000;
    s.focusOnTextChange = true;
    return s;
}

void setDefinitionMemoProperties(THIhilightMemo& memo, platform::Platform& platform) {
    memo.settings = definitionMemoSettings();
    memo.defaultFileName = "";
    memo.messageCaption = kCaption;
    // The reader refers to the platform and asks for its file system at each read, so the platform
    // must outlive the memo.
    memo.readFile = [&platform](const std::string& path, std::uint64_t maxBytes) {
        return files::readWholeFile(platform.fileSystem(), path, maxBytes);
    };
}

// Wraps a road so that only std::bad_alloc ends here; other exceptions pass through to the caller.
// The wrapper keeps the pointer in what, not a copy of the text, so pass a string literal or
// something that lives as long as the link.
WorkPoint TClassMainForm_160FAB8::withMemory(WorkPoint road, const char* what, std::string (*tell)(const TData& v)) {
    return [this, road = std::move(road), what, tell](TData& v, std::uint16_t i) {
        // Declared outside the try block because the handler still needs it after the road has
        // been unwound.
        std::string told;
        try {
            // Made inside the try block, so a shortage here is caught too; the road is then not
            // started, told is still empty and the message falls back to what.
            if (tell) told = tell(v);
            road(v, i);
        } catch (const std::bad_alloc&) {
            tellOutOfMemory(platform_, kCaption, {told.empty() ? std::string_view(what) : told});
        }
    };
}

template <class T, class... Args>
T* TClassMainForm_160FAB8::add(Args&&... args) {
    // Held by a unique_ptr from the start, so if the vector cannot grow below, the element is
    // freed and not leaked.
    auto element = std::make_unique<T>(std::forward<Args>(args)...);
    // Taken before the move, which leaves the unique_ptr empty.
    T* raw = element.get();
    owned_.push_back(std::move(element));
    return raw;
}

TClassMainForm_160FAB8::TClassMainForm_160FAB8(platform::Platform& platform) : platform_(platform) {
    instance_ = this;
    Runtime::setLive(false);  // nothing a control does while it is built reaches anybody
    // Must come before setLinks(), which dereferences the element pointers that are still null
    // until this has run.
    createElements();
    setLinks();
    // No element has a tooltip and none gets a layout manager.
    MainForm->window().enableTabNavigation();
}

// Pops the elements from the back because the vector's own destructor promises no order. The main
// form was added first and so goes last, after the controls that were created in its window.
TClassMainForm_160FAB8::~TClassMainForm_160FAB8() {
    Runtime::setLive(false);
    while (!owned_.empty()) owned_.pop_back();
    // Cleared last, so instance() still answers while the elements are being destroyed.
    instance_ = nullptr;
}

// One statement per element, in creation order, with every property it gets: the length is the element list's.
void TClassMainForm_160FAB8::createElements() {
    platform::MainWindowSettings mainSpec;
    mainSpec.control = control(0, {0, 0, 496, 603}, kCaption, ColorRole::WindowFace, platform::kColorBtnFace,
                               FontRole::ButtonFace, sansSerif(), false);
    mainSpec.iconResource = "ASMA";
    MainForm = add<THIMainForm>("MainForm", platform_, mainSpec);
    platform::MainWindow& parent = MainForm->window();

    TFontRec courier;
    courier.face = "Courier New";
    courier.size = 8;
    ControlSettings memo = control(kIdDefinitionMemo,
                                   alignedRect(platform::Align::Bottom, {0, 114, 488, 455}, parent.clientWidth(),
                                               parent.clientHeight()),
                                   "", ColorRole::EditorBackground, platform::kColorWindow, FontRole::EditorFixed,
                                   courier, true);
    memo.drawnColors = {{ColorRole::EditorText, courier.color},
                        {ColorRole::RuleWord, ruleWordColor(definitionMemoSettings().rules)}};
    DefinitionMemo = add<THIhilightMemo>("DefinitionMemo", platform_, parent, memo);
    setDefinitionMemoProperties(*DefinitionMemo, platform_);
    DefinitionMemo->create();

    SourceFolderEdit = add<THIEdit>("SourceFolderEdit", platform_, parent, box(kIdSourceFolderEdit, {5, 90, 435, 20}));
    TargetFolderEdit = add<THIEdit>("TargetFolderEdit", platform_, parent, box(kIdTargetFolderEdit, {5, 65, 435, 20}));
    LoadButton = add<THIButton>("LoadButton", platform_, parent, button(kIdLoadButton, {10, 10, 55, 50}, "Load"),
                                TData::none());
    ClearButton = add<THIButton>("ClearButton", platform_, parent, button(kIdClearButton, {70, 10, 55, 50}, "Cleare"),
                                 TData::none());
    GoButton = add<THIButton>("GoButton", platform_, parent, button(kIdGoButton, {130, 10, 55, 50}, "GO!"),
                              TData::none());
    IncludeLineButton = add<THIButton>(
        "IncludeLineButton", platform_, parent,
        button(kIdIncludeLineButton, {190, 10, 55, 50}, "Device.ini", sansSerif(true, platform::rgb(0, 255, 0))),
        TData::none());
    OpenIndexButton = add<THIButton>("OpenIndexButton", platform_, parent,
                                     button(kIdOpenIndexButton, {250, 10, 55, 50}, "*Device*"), TData::none());
    PushButton = add<THIButton>("PushButton", platform_, parent, button(kIdPushButton, {440, 90, 45, 20}, "Push"),
                                TData::none());
    OpenDialog = add<THIODialog>("OpenDialog", platform_, &parent,
                                 FileDialogSettings{"Open Dialog", "All", ".", "nul", kCaption}, true, true);
    OpenDialog->namesNoFile = [this](const std::string& path) { return files::namesNoFile(platform_.fileSystem(), path); };
    DevicesButton = add<THIButton>("DevicesButton", platform_, parent,
                                   button(kIdDevicesButton, {425, 10, 55, 50}, "Devices"),
                                   TData::str(std::string(game::categoryInfo(game::Category::Devices).targetRoot)));
    ActorsButton = add<THIButton>("ActorsButton", platform_, parent,
                                  button(kIdActorsButton, {365, 10, 55, 50}, "Actors"), TData::str(std::string(game::categoryInfo(game::Category::Actors).targetRoot)));
    SlashReplace = add<THIReplace>("SlashReplace", "\\", "/");
    LoadHub = add<THIHub>("LoadHub", 3);
    const platform::PathStyle paths = platform_.paths();
    PathSplitter = add<THIMultiStrData>("PathSplitter", paths.separatorText(), 2);
    FolderFormat = add<THIFormatStr>("FolderFormat", "%1/", 2);
    ActorsFormat = add<THIFormatStr>("ActorsFormat", "%1%2", 2);
    DevicesFormat = add<THIFormatStr>("DevicesFormat", "%1%2", 2);
    FolderReplace = add<THIReplace>("FolderReplace", "", "");
    DefinitionList = add<THIStrList>("DefinitionList", platform_);
    DefinitionList->caption = kCaption;
    SaveHub = add<THIHub>("SaveHub", 2);
    SaveDialog = add<THISDialog>("SaveDialog", platform_, &parent,
                                 FileDialogSettings{"Save Dialog", "All", ".", "nul", kCaption});
    FileNamePart = add<THIFilePartElm>("FileNamePart", paths.fileNameEnds);
    GoHub = add<THIHub>("GoHub", 2);
    FileNameVar = add<THIGlobalVar>("FileNameVar", "namen");
    FileNameVar->setValue(TData::str(""));
    IncludeFormat = add<THIFormatStr>("IncludeFormat", "IncludeFile = %1", 1);
    ClipboardPort = add<THIClipboard>("ClipboardPort", platform_, &parent);
    IncludePathFormat = add<THIFormatStr>("IncludePathFormat", "%1%2", 2);
    // The index relative to the folder the program started in: ".\Base.rte\Devices.ini" on Windows.
    IndexLauncher = add<THIWinExec>("IndexLauncher", platform_, "notepad.exe",
                                    paths.join({".", std::string(game::kMainModule), "Devices.ini"}), 1);
    IndexLauncher->opensDocument = true;
    IncludeHub = add<THIHub>("IncludeHub", 2);
}

void TClassMainForm_160FAB8::setLinks() {
    // Loading a definition.
    // Memory running out while a file is loaded ends that file's road and the user is told: when
    // the editor could not take the file, it keeps its text and the boxes and the remembered name
    // stay as they were.
    LoadButton->onClick.connect(
        withMemory(to<FileDialogElement>(OpenDialog, &FileDialogElement::doExecute), "open the file dialog."));
    // The path is copied into the message before the hub hands the value on. For a.rte the text
    // told is: load "a.rte".
    OpenDialog->onSelect.connect(withMemory(to<THIHub>(LoadHub, &THIHub::fanOut), "load the file.",
                                            [](const TData& v) { return "load \"" + v.toText() + "\"."; }));
    // The editor comes first: if memory runs out here, the exception leaves the hub before the
    // folder box and the file name are touched.
    LoadHub->out[0].connect(to(DefinitionMemo, &THIhilightMemo::doLoad), 4);
    LoadHub->out[1].connect(to(PathSplitter, &THIMultiStrData::doSplit));
    LoadHub->out[2].connect(to(FileNamePart, &THIFilePartElm::doPart));
    PathSplitter->out[1].connect(to(FolderFormat, &THIFormatStr::doString));
    FolderFormat->onFString.connect(to(SourceFolderEdit, &THIEdit::doTextQuiet), 1);
    // The name is kept beyond this road, because the include line reads it at a later click.
    FileNamePart->onPart.connect(to(FileNameVar, &THIGlobalVar::doValue));

    // Clearing the editor.
    ClearButton->onClick.connect(to(DefinitionMemo, &THIhilightMemo::doClear), 1);

    // The target folder.
    DevicesButton->onClick.connect(to(DevicesFormat, &THIFormatStr::doString));
    ActorsButton->onClick.connect(to(ActorsFormat, &THIFormatStr::doString));
    // Only the second input is linked; the folder prefix arrives as the click's own value.
    DevicesFormat->in[1].connect(from(SourceFolderEdit, &THIEdit::text));
    ActorsFormat->in[1].connect(from(SourceFolderEdit, &THIEdit::text));
    // Written with the notifying set-text, so a backslash that came from the source folder box is
    // also turned into a slash by the onChange link below.
    DevicesFormat->onFString.connect(to(TargetFolderEdit, &THIEdit::doText));
    ActorsFormat->onFString.connect(to(TargetFolderEdit, &THIEdit::doText));
    TargetFolderEdit->onChange.connect(to(SlashReplace, &THIReplace::doReplace));
    // Must be the quiet set-text. Typing a\b fires onChange, the replacement gives a/b, and
    // writing that back notifies again; a notifying write would start the replacement over without
    // end.
    SlashReplace->onResult.connect(to(TargetFolderEdit, &THIEdit::doTextQuiet), 1);

    // Rewriting and saving.
    // Memory running out anywhere on this road ends the press, not the program: what the press
    // built is unwound and the user is told. The save tells of its own failures itself.
    GoButton->onClick.connect(withMemory(to<THIHub>(GoHub, &THIHub::fanOut), "rewrite the text."));
    GoHub->out[0].connect(to(FolderReplace, &THIReplace::doReplace));
    // The editor is only read on this road: the rewritten text goes to SaveHub and not back into
    // the editor.
    FolderReplace->text.connect(from(DefinitionMemo, &THIhilightMemo::text));
    FolderReplace->search.connect(from(SourceFolderEdit, &THIEdit::text));
    FolderReplace->replacement.connect(from(TargetFolderEdit, &THIEdit::text));
    FolderReplace->onResult.connect(to<THIHub>(SaveHub, &THIHub::fanOut));
    // The list gets the text before the dialog opens, because choosing a name makes doSave write
    // what the list holds.
    SaveHub->out[0].connect(to(DefinitionList, &THIStrList::doAdd));
    // T is named because doExecute belongs to the base class while the pointer is a THISDialog;
    // deducing it from both would conflict.
    SaveHub->out[1].connect(to<FileDialogElement>(SaveDialog, &FileDialogElement::doExecute));
    SaveDialog->onSelect.connect(to(DefinitionList, &THIStrList::doSave), 5);

    // The include line.
    IncludeLineButton->onClick.connect(to<THIHub>(IncludeHub, &THIHub::fanOut));
    IncludeHub->out[0].connect(to(IncludeFormat, &THIFormatStr::doString));
    // With the target folder Base.rte/Devices/ this step gives "IncludeFile = Base.rte/Devices/",
    // which the next format receives as its event value.
    IncludeFormat->in[0].connect(from(TargetFolderEdit, &THIEdit::text));
    IncludeFormat->onFString.connect(to(IncludePathFormat, &THIFormatStr::doString));
    // Adds the name remembered from the last load: with lamp.ini the clipboard gets "IncludeFile =
    // Base.rte/Devices/lamp.ini".
    IncludePathFormat->in[1].connect(from(FileNameVar, &THIGlobalVar::value));
    IncludePathFormat->onFString.connect(to(ClipboardPort, &THIClipboard::doPutText));

    // The module index.
    OpenIndexButton->onClick.connect(to(IndexLauncher, &THIWinExec::doRun));
}

}  // namespace vantrel
