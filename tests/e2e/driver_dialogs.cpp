// The file dialogs and message boxes, driven by control ids (never by their texts, which Wine
// translates under other locales).
#include "driver_dialogs.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace e2e {

namespace {
constexpr int kFileNameBox = 0x47c;  // cmb13 in the explorer-style dialogs
}  // namespace

HWND fileNameEdit(HWND dialog) {
    HWND box = GetDlgItem(dialog, kFileNameBox);
    if (!box) box = GetDlgItem(dialog, 0x480);  // edt1 in some dialog templates
    if (!box) return nullptr;
    // ComboBoxEx32 holds a ComboBox, which holds the Edit.
    HWND w = box;
    for (int depth = 0; w && depth < 3 && className(w) != "Edit"; ++depth) {
        HWND inner = FindWindowExA(w, nullptr, "Edit", nullptr);
        w = inner ? inner : FindWindowExA(w, nullptr, "ComboBox", nullptr);
    }
    return w && className(w) == "Edit" ? w : nullptr;
}

std::string fileNameText(HWND dialog) {
    HWND edit = fileNameEdit(dialog);
    return edit ? windowText(edit) : std::string();
}

bool waitClosed(HWND window, Millis bound) {
    return waitUntil([&] { return !IsWindow(window) || !IsWindowVisible(window); }, bound);
}

void chooseInDialog(HWND dialog, const std::string& typed) {
    HWND edit = fileNameEdit(dialog);
    ASSERT_NE(edit, nullptr) << "no file-name box in the dialog";
    DWORD_PTR ignored = 0;
    SendMessageTimeoutA(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(typed.c_str()), SMTO_ABORTIFHUNG, 2000,
                        &ignored);
    ASSERT_EQ(windowText(edit), typed);
    PostMessageA(GetDlgItem(dialog, IDOK), BM_CLICK, 0, 0);
}

void cancelDialog(HWND dialog) { PostMessageA(GetDlgItem(dialog, IDCANCEL), BM_CLICK, 0, 0); }

void loadThroughDialog(const Program& app, HWND main, const std::string& typed) {
    click(child(main, vantrel::kIdLoadButton));
    HWND dialog = app.waitDialog(kOpenTitle);
    ASSERT_NE(dialog, nullptr) << "the open dialog did not come";
    chooseInDialog(dialog, typed);
    ASSERT_TRUE(waitClosed(dialog, Millis(30000))) << "the open dialog did not close";
}

void saveThroughDialog(const Program& app, HWND main, const std::string& typed) {
    click(child(main, vantrel::kIdGoButton));
    HWND dialog = app.waitDialog(kSaveTitle);
    ASSERT_NE(dialog, nullptr) << "the save dialog did not come";
    chooseInDialog(dialog, typed);
    // An existing file brings the overwrite prompt: a second window with the same title, owned by the dialog.
    const bool closed = waitUntil(
        [&] {
            if (!IsWindow(dialog) || !IsWindowVisible(dialog)) return true;
            for (HWND w : app.topWindows(true))
                if (w != dialog && GetWindow(w, GW_OWNER) == dialog && className(w) == "#32770") {
                    PostMessageA(GetDlgItem(w, IDYES), BM_CLICK, 0, 0);
                    waitClosed(w);
                }
            return false;
        },
        Millis(30000));
    ASSERT_TRUE(closed) << "the save dialog did not close";
    // The save runs inside the press, after the dialog has gone; reading the file meanwhile would
    // hold it open just when the program wants it to itself. A sent message is taken only once
    // the press is over (or a message box of it waits for the user).
    DWORD_PTR ignored = 0;
    ASSERT_TRUE(SendMessageTimeoutA(main, WM_NULL, 0, 0, SMTO_NORMAL, 30000, &ignored)) << "the save did not end";
}

std::string messageText(HWND box) { return windowText(GetDlgItem(box, 0xFFFF)); }

void pressOk(HWND box) {
    HWND ok = GetDlgItem(box, IDOK);
    if (!ok) ok = GetDlgItem(box, IDCANCEL);
    PostMessageA(ok, BM_CLICK, 0, 0);
    waitClosed(box);
}

std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace e2e
