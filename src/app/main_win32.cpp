// The program's entry point on Windows.
#include <windows.h>

#include "platform/win32/win32_platform.h"
#include "shell/entry.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    vantrel::platform::win32::Win32Platform platform(instance);
    vantrel::runProgram(platform, GetCommandLineA());
    ExitProcess(0);
}
