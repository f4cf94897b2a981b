// A headless editor element for tests: the platform, its main window, the memo and its test window.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "editor/hilight_memo.h"
#include "platform/headless/headless_platform.h"
#include "shell/schema.h"
#include "files/file_policy.h"

namespace vantrel::testing_support {

struct MemoTest : ::testing::Test {
    explicit MemoTest(const platform::ControlSettings& settings = {}) : memo{"DefinitionMemo", p, *main, settings} {}

    void SetUp() override {
        setDefinitionMemoProperties(memo, p);
        memo.create();
        w = p.editorWindow;
    }
    // Loads these bytes through a file of the headless file system.
    void loadBytes(const std::string& bytes) {
        p.files["f"] = bytes;
        TData v = TData::str("f");
        memo.doLoad(v, 4);
    }
    std::string text() { return memo.text(0).toText(); }

    platform::headless::HeadlessPlatform p;
    std::unique_ptr<platform::MainWindow> main = p.windows().createMainWindow({});
    THIhilightMemo memo;
    platform::headless::HeadlessEditorWindow* w = nullptr;
};

}  // namespace vantrel::testing_support
