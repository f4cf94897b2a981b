// Driving the program's common dialogs and message boxes from outside: the file-name box, Open/Save,
// Cancel, the overwrite prompt, and the text of a message box.
#pragma once

#include <windows.h>

#include <string>

#include "driver.h"

namespace e2e {

inline constexpr char kOpenTitle[] = "Open Dialog";
inline constexpr char kSaveTitle[] = "Save Dialog";
inline constexpr char kMessageTitle[] = "Vantrel 0.2";

// The edit control inside a file dialog's file-name box (Wine: ComboBoxEx32 > ComboBox > Edit,
// Windows: ComboBox > Edit, or a plain Edit), or null.
HWND fileNameEdit(HWND dialog);
std::string fileNameText(HWND dialog);

// Types a name (or several, each in double quotes) into the file-name box and presses Open/Save.
void chooseInDialog(HWND dialog, const std::string& typed);
void cancelDialog(HWND dialog);
// True when the dialog has closed within the bound.
bool waitClosed(HWND window, Millis bound = kBound);

// Opens the program's open dialog through "Load", picks `typed`, and waits until it has closed.
void loadThroughDialog(const Program& app, HWND main, const std::string& typed);
// Presses "GO!", answers the save dialog with `typed` (and Yes to an overwrite prompt), and waits
// until the press is over.
void saveThroughDialog(const Program& app, HWND main, const std::string& typed);

// A message box's text (its Static 0xFFFF); pressing OK closes it.
std::string messageText(HWND box);
void pressOk(HWND box);

// The whole content of a file as bytes; empty when it cannot be read.
std::string readBytes(const std::string& path);
void writeBytes(const std::string& path, const std::string& bytes);

}  // namespace e2e
