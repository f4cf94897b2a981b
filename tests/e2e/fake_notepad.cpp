// Stand-in Notepad for the end-to-end tests: appends how it was started to the file the test names, then exits.
//
// The test sets VANTREL_E2E_RECORD in its own environment; vantrel.exe and the programs it starts inherit it.
// One record per start, written in one piece under an exclusive open, so two instances never mix their lines:
//   pid=<process id>
//   module=<full path of this exe, to tell the stand-in in the system folder from a decoy>
//   cmdline=<GetCommandLineA()>
//   cwd=<GetCurrentDirectoryA()>
//   show=<the show mode it was given, or "default">
//   end
// With VANTREL_E2E_HOLD naming an event, it then stays until that event is set (or 30 s pass), so a test can see
// that the program which started it did not wait for it.
#include <windows.h>

#include <string>

namespace {
void hold() {
    char name[MAX_PATH];
    const DWORD n = GetEnvironmentVariableA("VANTREL_E2E_HOLD", name, sizeof name);
    if (n == 0 || n >= sizeof name) return;
    if (HANDLE event = OpenEventA(SYNCHRONIZE, FALSE, name)) {
        WaitForSingleObject(event, 30000);
        CloseHandle(event);
    }
}
}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    char path[MAX_PATH];
    const DWORD n = GetEnvironmentVariableA("VANTREL_E2E_RECORD", path, sizeof path);
    if (n == 0 || n >= sizeof path) return 0;  // started by hand: nothing to record

    char module[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, module, sizeof module);
    char cwd[MAX_PATH] = {};
    GetCurrentDirectoryA(sizeof cwd, cwd);
    STARTUPINFOA si{};
    si.cb = sizeof si;
    GetStartupInfoA(&si);
    const std::string show = (si.dwFlags & STARTF_USESHOWWINDOW) ? std::to_string(si.wShowWindow) : "default";
    const std::string record = "pid=" + std::to_string(GetCurrentProcessId()) + "\r\nmodule=" + module +
                               "\r\ncmdline=" + GetCommandLineA() + "\r\ncwd=" + cwd + "\r\nshow=" + show +
                               "\r\nend\r\n";

    // Another instance may hold the file for a moment; a bounded retry keeps a stuck one from hanging us.
    for (int attempt = 0; attempt < 500; ++attempt) {
        HANDLE f = CreateFileA(path, FILE_APPEND_DATA, 0, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (f != INVALID_HANDLE_VALUE) {
            DWORD written = 0;
            WriteFile(f, record.data(), static_cast<DWORD>(record.size()), &written, nullptr);
            CloseHandle(f);
            hold();
            return 0;
        }
        if (GetLastError() != ERROR_SHARING_VIOLATION) return 1;
        Sleep(10);
    }
    return 2;
}
