// A fixture of the end-to-end tests: the real program started in a work folder of its own that holds an item
// folder "Mods/Pistol.rte" and "Base.rte", closed again at the end of the test.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "driver.h"
#include "shell/control_ids.h"

namespace e2e {

class ItemFolderTest : public ::testing::Test {
protected:
    explicit ItemFolderTest(const char* tag) : work(tag) {}
    void SetUp() override {
        item = work.path() / "Mods" / "Pistol.rte";
        std::filesystem::create_directories(item);
        std::filesystem::create_directories(work.path() / "Base.rte");
        app = std::make_unique<Program>(vantrelExe(), commandLine(vantrelExe(), ""), work.str());
        main = app->waitMainWindow();
    }
    void TearDown() override {
        if (!app->running()) return;
        PostMessageA(main, WM_CLOSE, 0, 0);
        EXPECT_EQ(app->waitExit(), std::optional<DWORD>(0));
    }
    HWND ctl(int id) const { return child(main, id); }
    std::string source() const { return windowText(ctl(vantrel::kIdSourceFolderEdit)); }

    TempDir work;
    std::filesystem::path item;
    std::unique_ptr<Program> app;
    HWND main = nullptr;
};

}  // namespace e2e
