// The contract's cases on the two backends in memory: headless (the tests' own, with an in-memory disk) and scripted
// (what vantrel-cli presses), each over Windows paths in a game folder C:\Game.
#include "contract/contract_cases.h"

#include <cstring>
#include <optional>

#include "platform/dialog_buffer.h"
#include "platform/headless/headless_platform.h"
#include "platform/scripted/scripted_platform.h"
#include "shell/schema.h"

using namespace vantrel;

namespace {

using contract::Need;

const char kGame[] = "C:\\Game";

// Every file, folder and unreadable mark goes into the disk under the string built here, so a
// lookup by any other spelling misses it: "maps/a.txt" becomes "C:\Game\maps\a.txt".
std::string windowsPath(const std::string& relative) {
    std::string p = std::string(kGame) + "\\" + relative;
    for (char& c : p)
        if (c == '/') c = '\\';
    return p;
}

// The disk and the schema both backends share; each backend supplies the platform and its hands.
class InMemory : public contract::Backend {
public:
    // The schema is reset by hand because a member is otherwise destroyed after this body, which
    // would put it after setLive(false).
    ~InMemory() override {
        schema_.reset();
        Runtime::setLive(false);
    }
    std::string editorText() const override { return schema_->DefinitionMemo->text(0).toText(); }
    std::string fileNameVar() const override { return schema_->FileNameVar->value(0).toText(); }
    std::string path(const std::string& relative) const override { return windowsPath(relative); }
    void write(const std::string& relative, const std::string& bytes) override { disk_->files[path(relative)] = bytes; }
    // An absent file reads as "<missing>", which keeps it apart from a file that exists and is
    // empty.
    std::string read(const std::string& relative) const override {
        const auto it = disk_->files.find(path(relative));
        return it == disk_->files.end() ? "<missing>" : it->second;
    }
    void folder(const std::string& relative) override { disk_->folders.insert(path(relative)); }
    void makeUnreadable(const std::string& relative) override { disk_->unreadable[path(relative)] = "Access denied."; }

protected:
    // The global table is reset before the schema is constructed, so that one test's variables do
    // not reach the next.
    void build(platform::Platform& p) {
        GlobalVarTable::resetForTests();
        schema_ = std::make_unique<TClassMainForm_160FAB8>(p);
        schema_->MainForm->start();
    }
    // Null until makeWindow points it at the derived class's disk, so write, read, folder and
    // makeUnreadable must come after that call.
    platform::headless::HeadlessFileSystem* disk_ = nullptr;  // the backend's
    std::unique_ptr<TClassMainForm_160FAB8> schema_;
};

class Headless : public InMemory {
public:
    // An empty answer means the backend can do what is needed; any other text is the reason it
    // cannot.
    std::string cannot(Need need) const override {
        if (need == Need::Keyboard || need == Need::Focus) return "controls in memory have no keys and no focus";
        return {};
    }
    void makeWindow() override {
        disk_ = &host_.disk;
        host_.startFolderPath = kGame;
        // The folder and the dialog callback are set before build, which starts the main form. The
        // callback holds this, so the backend must stay at one address.
        host_.answerDialog = [this](platform::DialogBuffer& r) { return answer(r); };
        build(host_);
    }
    void press(int id) override {
        for (auto* button : host_.buttons)
            if (button->settings.controlId == id) button->click();
    }
    // The caret is put at the end first, so the characters append to the box's text, and each goes
    // in as its own keystroke.
    void type(int id, const std::string& chars) override {
        auto* box = host_.editById(id);
        box->setCaretIndex(static_cast<int>(box->text().size()));
        for (char c : chars) box->type(std::string(1, c));
    }
    std::string text(int id) const override { return host_.editById(id)->text(); }
    void answerNextDialog(std::vector<std::string> paths, bool replace) override {
        pending_ = std::move(paths);
        replace_ = replace;
    }
    std::string clipboardText() const override { return host_.clipboardText; }
    std::string lastBox() const override { return host_.errorBoxes.empty() ? "" : host_.errorBoxes.back().text; }
    // A document opened by a relative name is given back as a full path: ".\maps\a.txt" becomes
    // "C:\Game\maps\a.txt". Other names stay as they were.
    std::vector<std::string> openedDocuments() const override {
        std::vector<std::string> out;
        for (std::string d : host_.launcher.documents) out.push_back(d.rfind(".\\", 0) == 0 ? path(d.substr(2)) : d);
        return out;
    }
    // The close request goes through the main window, so makeWindow must have run before the
    // backend is destroyed.
    ~Headless() override { host_.mainWindow->requestClose(); }

private:
    // The user's choice in the buffer's bytes: one full path, or the folder and then each name. The question
    // whether to replace a file is the system dialog's, asked only when the request has the flag for it.
    bool answer(platform::DialogBuffer& r) {
        // With no answer waiting, or an empty list, the dialog counts as cancelled.
        if (!pending_ || pending_->empty()) return pending_.reset(), false;
        // Taking the answer out of pending_ makes it serve one dialog; the next is cancelled
        // unless a new answer is set.
        const std::vector<std::string> paths = *std::exchange(pending_, std::nullopt);
        if (r.save && (r.flags & platform::kOfnOverwritePrompt) && !replace_ && host_.files.count(paths[0])) return false;
        std::string bytes = paths[0];
        if (paths.size() > 1) {
            // The folder comes from the first path alone, so the paths must share it.
            // C:\Game\a.txt and C:\Game\b.txt give "C:\Game", "a.txt" and "b.txt", with a NUL
            // between them.
            bytes = paths[0].substr(0, paths[0].rfind('\\'));
            for (const std::string& p : paths) bytes += '\0' + p.substr(p.rfind('\\') + 1);
        }
        // Two NULs end the list. They are built by count, since a literal of NULs would append as
        // an empty string.
        bytes += std::string(2, '\0');
        std::memset(r.file.data(), 0, r.file.size());
        std::memcpy(r.file.data(), bytes.data(), std::min(bytes.size(), r.file.size()));
        return true;
    }
    platform::headless::HeadlessPlatform host_;
    std::optional<std::vector<std::string>> pending_;
    bool replace_ = true;
};

class Scripted : public InMemory {
public:
    std::string cannot(Need need) const override {
        switch (need) {
            case Need::Keyboard:
            case Need::Focus: return "a command presses no keys and moves no focus";
            case Need::StartsEditor: return "vantrel-cli starts no program";
            case Need::SeveralFiles: return "a command loads one file at a time";
            case Need::OverwriteQuestion: return "a command names the file it writes: its dialog asks nothing";
            default: return {};
        }
    }
    void makeWindow() override {
        // The base's pointer disk_ is aimed at this class's own member disk, the one host_ was
        // built on.
        disk_ = &disk;
        build(host_);
    }
    // A press with the dialog answer set for it, as vantrel-cli presses: GO!'s is a save, Load's an open, and the
    // answer holds for this press only.
    void press(int id) override {
        if (!next_.empty()) id == kIdGoButton ? host_.answerSave(next_) : host_.answerOpen(next_);
        next_.clear();
        host_.click(id);
        host_.cancelDialogs();
    }
    void type(int id, const std::string& chars) override {
        // There are no keystrokes here: typing "ab" into a box holding "x" sets its text to "xa"
        // and then to "xab".
        for (char c : chars) host_.setText(id, text(id) + c);
    }
    std::string text(int id) const override {
        for (auto* box : host_.screen.editBoxes)
            if (box->id == id) return box->text();
        return "<no box>";
    }
    // Keeps the first path only and ignores the replace choice; an empty list leaves no answer for
    // the next press.
    void answerNextDialog(std::vector<std::string> paths, bool) override { next_ = paths.empty() ? "" : paths[0]; }
    std::string clipboardText() const override { return host_.clip.text; }
    std::string lastBox() const override { return host_.screen.boxes.empty() ? "" : host_.screen.boxes.back(); }
    std::vector<std::string> openedDocuments() const override { return {}; }

private:
    // Must stay declared before host_, which is constructed from it and is destroyed first.
    platform::headless::HeadlessFileSystem disk;
    platform::scripted::ScriptedPlatform host_{disk};
    std::string next_;
};

}  // namespace

namespace vantrel::contract {
// Each factory call builds a new backend with its own disk and platform, so cases share no files
// through them.
INSTANTIATE_TEST_SUITE_P(InMemory, Contract,
                         ::testing::Values(BackendFactory{"Headless", [] { return std::make_unique<Headless>(); }},
                                           BackendFactory{"Scripted", [] { return std::make_unique<Scripted>(); }}),
                         nameOf);
}  // namespace vantrel::contract
