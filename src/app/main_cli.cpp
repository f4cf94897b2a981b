// The entry point of vantrel-cli: the convert command run on the window's own schema, one fresh
// window per FILE on the command's scripted backend, with the files of this machine.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "cli/convert.h"
#include "platform/scripted/scripted_platform.h"
#include "shell/control_ids.h"
#include "shell/schema.h"
#include "files/file_policy.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include "platform/win32/dialog_path_win32.h"
#include "platform/win32/files_win32.h"
#else
#include <unistd.h>

#include "platform/posix/dialog_path.h"
#include "platform/posix/posix_file_system.h"
#include "platform/posix/stop_requests.h"
#endif

namespace {

using namespace vantrel;

// The window as a user drives it: the schema on the scripted backend, its buttons pressed, its
// boxes read through the same data points the workflow reads.
class SchemaWindow : public cli::Window {
public:
    explicit SchemaWindow(platform::FileSystem& fs) : platform_(fs) {
        schema_ = std::make_unique<TClassMainForm_160FAB8>(platform_);
        // The editor keeps its own reader; the name the dialog gave is taken to this machine's path
        // on the way in, and how the read went is kept.
        platform::FileReader schemaReader = schema_->DefinitionMemo->readFile;
        schema_->DefinitionMemo->readFile = [this, schemaReader](const std::string& path, std::uint64_t maxBytes) {
            platform::FileReadResult r = schemaReader(path == dialogPath_ ? file_ : path, maxBytes);
            read_ = {r.status, {}, r.reason, r.size};
            readDone_ = true;
            return r;
        };
        // The open dialog's check of the name, on this machine's path; a name of no file is the
        // command's to explain, as an editor that read nothing would be.
        schema_->OpenDialog->namesNoFile = [this, check = schema_->OpenDialog->namesNoFile](const std::string& path) {
            if (!check(path == dialogPath_ ? file_ : path)) return false;
            read_ = {};
            readDone_ = true;
            return true;
        };
        schema_->MainForm->start();
    }
    ~SchemaWindow() override {
        platform_.screen.mainWindow->close();
        schema_.reset();
    }

    platform::FileReadResult load(const std::string& file, const std::string& dialogPath) override {
        file_ = file;
        dialogPath_ = dialogPath;
        read_ = {platform::FileReadResult::Status::Failed, {}, "the open dialog did not take the name", 0};
        readDone_ = false;
        platform_.answerOpen(dialogPath);
        const std::size_t boxes = platform_.screen.boxes.size();
        platform_.click(kIdLoadButton);
        platform_.cancelDialogs();
        // Memory running out on the way (in the read or in the editor) is told in a box, and the
        // road ends there.
        if ((read_.status == platform::FileReadResult::Status::Ok || !readDone_) &&
            platform_.screen.boxes.size() > boxes) {
            read_.status = platform::FileReadResult::Status::Failed;
            read_.reason = oneLine(platform_.screen.boxes.back());
        }
        return std::move(read_);
    }
    void typeSourceFolder(const std::string& text) override { platform_.setText(kIdSourceFolderEdit, text); }
    void press(cli::Category c) override {
        platform_.click(c == cli::Category::Devices ? kIdDevicesButton : kIdActorsButton);
    }
    std::string sourceFolder() override { return schema_->SourceFolderEdit->text(0).toText(); }
    std::string targetFolder() override { return schema_->TargetFolderEdit->text(0).toText(); }
    std::string fileName() override { return schema_->FileNameVar->value(0).toText(); }
    GoOutcome pressGo(const std::string& saveAs, std::function<bool()> keep) override {
        if (keep) {
            // The answers were worked out before the press; asking them changes no text.
            schema_->FolderReplace->veto.connect([keep](std::uint16_t) { return TData::integer(keep() ? 1 : 0); });
            schema_->FolderReplace->vetoLeavesTextAlone = true;
        }
        platform_.answerSave(saveAs);
        const std::size_t boxes = platform_.screen.boxes.size(), failures = platform_.screen.failures.size();
        platform_.click(kIdGoButton);
        platform_.cancelDialogs();
        // A failed save hands its failure over with its box; any other box "GO!" shows is memory running out.
        GoOutcome told;
        if (platform_.screen.failures.size() > failures) told.failure = platform_.screen.failures.back();
        else told.noMemory = platform_.screen.boxes.size() > boxes;
        return told;
    }
    std::string pressIncludeLine() override {
        platform_.click(kIdIncludeLineButton);
        return platform_.clip.text;
    }
    void forEachTextPiece(const std::function<void(std::string_view)>& f) override {
        schema_->DefinitionMemo->controller().store().forEachChunk(f);
    }

private:
    static std::string oneLine(std::string text) {
        std::string out;
        for (char c : text)
            if (c == '\r' || c == '\n') {
                if (!out.empty() && out.back() != ' ') out += ' ';
            } else {
                out += c;
            }
        return out;
    }

    platform::scripted::ScriptedPlatform platform_;
    std::unique_ptr<TClassMainForm_160FAB8> schema_;
    std::string file_, dialogPath_;
    platform::FileReadResult read_;
    bool readDone_ = false;  // the editor's reader came back (else memory ran out inside it, or no name was taken)
};

}  // namespace

int main(int argc, char** argv) {
#ifdef _WIN32
    _setmode(_fileno(stdout), _O_BINARY);  // the converted bytes leave as they are
    platform::win32::Win32FileSystem fs;
    const bool terminal = _isatty(_fileno(stderr)) != 0;
    const std::string separators = "\\/";
#else
    platform::posix::PosixFileSystem fs;
    platform::posix::holdStopRequestsDuringSaves();
    const bool terminal = isatty(STDERR_FILENO) != 0;
    const std::string separators = "/";
#endif
    files::setNotices([](const std::string& text) { std::fprintf(stderr, "vantrel-cli: %s\n", text.c_str()); });
    cli::Host host;
    host.fs = &fs;
    host.newWindow = [](platform::FileSystem& files) { return std::make_unique<SchemaWindow>(files); };
#ifdef _WIN32
    host.dialogPath = platform::win32::windowsDialogPath;
#else
    host.dialogPath = platform::posix::windowsDialogPath;
#endif
    host.pathSeparator = separators;
    host.progress = terminal;
#ifdef _WIN32
    host.namesIgnoreCase = true;  // as the file system takes them
#endif
    // A test of the move kills it at the step this names, as a power cut or a kill would stop it there.
    if (const char* at = std::getenv("VANTREL_MOVE_KILL_AT"))
        host.atStep = [stop = std::string(at)](const std::string& step) {
            if (step == stop) std::abort();
        };
    return cli::runCommandLine("vantrel-cli", std::vector<std::string>(argv + 1, argv + argc), host);
}
