// The contract every backend keeps with the schema: one fixture interface, implemented once per backend (headless,
// scripted, Qt), and the cases that drive the window's roads through it (contract/contract_cases.h).
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "shell/control_ids.h"

namespace vantrel::contract {

// What a case may need that not every backend has; a backend without it names why, and the case is skipped.
enum class Need { Keyboard, Focus, StartsEditor, SeveralFiles, MissingNameInDialog, UnreadableFile, OverwriteQuestion };

// The window as its user meets it on one backend, in a fresh game folder of its own.
class Backend {
public:
    virtual ~Backend() = default;
    // Empty when the backend carries what the case needs, else the reason it cannot.
    virtual std::string cannot(Need need) const = 0;

    virtual void makeWindow() = 0;  // the schema built and started
    virtual void press(int buttonId) = 0;
    // Typed at the caret, a character at a time, the way a user types them (with change notifications).
    virtual void type(int boxId, const std::string& chars) = 0;
    virtual std::string text(int boxId) const = 0;
    virtual std::string editorText() const = 0;
    virtual std::string fileNameVar() const = 0;

    // The answer to the next file dialog: these paths chosen (one for a save), or, with none, cancelled. For a save
    // over a file that is there, `replace` is the answer to the question whether to replace it; No cancels the
    // dialog after the question.
    virtual void answerNextDialog(std::vector<std::string> paths, bool replace = true) = 0;
    virtual std::string clipboardText() const = 0;
    // The text of the last message box, empty when none came since makeWindow.
    virtual std::string lastBox() const = 0;
    // The documents asked to be opened in the text editor, as full paths of this backend.
    virtual std::vector<std::string> openedDocuments() const = 0;

    // Keys on the focused control, and the focus itself.
    virtual void focus(int controlId) { (void)controlId; }
    virtual int focused() const { return 0; }
    virtual void key(const std::string& name) { (void)name; }  // "Return", "Space", "Tab", "Backtab"

    // The game folder's files, by a path relative to it ("/"-separated), in the backend's spelling.
    virtual std::string path(const std::string& relative) const = 0;
    virtual void write(const std::string& relative, const std::string& bytes) = 0;
    virtual std::string read(const std::string& relative) const = 0;  // "<missing>" when there is none
    virtual void folder(const std::string& relative) = 0;
    virtual void makeUnreadable(const std::string& relative) { (void)relative; }
};

// A backend by its name, and how to make one.
struct BackendFactory {
    std::string name;
    std::function<std::unique_ptr<Backend>()> make;
    friend void PrintTo(const BackendFactory& f, std::ostream* os) { *os << f.name; }
};
inline std::string nameOf(const ::testing::TestParamInfo<BackendFactory>& info) { return info.param.name; }

class Contract : public ::testing::TestWithParam<BackendFactory> {
protected:
    void SetUp() override {
        b = GetParam().make();
        b->makeWindow();
    }
    void TearDown() override { b.reset(); }
    // Skips the case on a backend that cannot carry it, naming why.
    bool lacks(Need need) {
        reason = b->cannot(need);
        return !reason.empty();
    }
    std::unique_ptr<Backend> b;
    std::string reason;
};

#define CONTRACT_NEEDS(need) \
    if (lacks(need)) {        \
        GTEST_SKIP() << reason; \
    }

}  // namespace vantrel::contract
