// The end-to-end driver: processes, windows, input, clipboard, the in-process probe and the Notepad records.
#include "driver.h"

#include <tlhelp32.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace e2e {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The condition is tested before the clock, so it runs at least once even with a bound of zero,
// and once more after a sleep that crosses the deadline. The bound does not interrupt a slow
// condition.
bool waitUntil(const std::function<bool()>& done, Millis bound) {
    const auto end = Clock::now() + bound;
    for (;;) {
        if (done()) return true;
        if (Clock::now() >= end) return false;
        std::this_thread::sleep_for(Millis(10));
    }
}

fs::path testExeDir() {
    char buf[MAX_PATH];
    GetModuleFileNameA(nullptr, buf, sizeof buf);
    return fs::path(buf).parent_path();
}

fs::path vantrelExe() { return testExeDir() / "vantrel.exe"; }

// The executable alone is quoted. The arguments are added as they stand, so a caller must quote an
// argument that contains spaces.
std::string commandLine(const fs::path& exe, const std::string& args) {
    std::string line = "\"";  // appended piece by piece: GCC 12 misreads "\"" + s as an overlapping copy
    line += exe.string();
    line += '"';
    if (!args.empty()) line += ' ' + args;
    return line;
}

TempDir::TempDir(const std::string& tag) {
    // The process id separates test programs running side by side, and the counter separates
    // folders within one of them. The first folder with tag "notepad" in process 120 is
    // vantrel-e2e-notepad-120-1.
    static std::atomic<int> serial{0};
    path_ = fs::temp_directory_path() /
            ("vantrel-e2e-" + tag + "-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++serial));
    // Process ids are reused, so a folder of the same name may be left from an earlier run; it is
    // emptied out before use.
    fs::remove_all(path_);
    fs::create_directories(path_);
}

TempDir::~TempDir() {
    std::error_code ignored;  // a program we killed may still hold a file for a moment; the folder is temporary
    fs::remove_all(path_, ignored);
}

// ---- processes

Program::Program(const fs::path& exe, const std::string& commandLine, const std::string& workDir) {
    job_ = CreateJobObjectA(nullptr, nullptr);
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    // The system ends everything in the job when its last handle closes, which also happens when
    // the test program itself dies without running destructors.
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (job_) SetInformationJobObject(job_, JobObjectExtendedLimitInformation, &limits, sizeof limits);

    STARTUPINFOA si{};
    si.cb = sizeof si;
    std::string line = commandLine;
    // Under a loaded machine Wine now and then fails a start with ERROR_INTERNAL_ERROR before the program
    // runs a line of its own; such a start is tried again, a few times.
    bool started = false;
    DWORD err = 0;
    for (int attempt = 0; attempt < 4 && !started; ++attempt) {
        // CreateProcess takes a writable command line, so every attempt starts from a fresh copy.
        line = commandLine;
        // The program starts suspended so that it can join the job before it runs. A child it
        // started earlier than that would stay outside the job and outlive the kill.
        started = CreateProcessA(exe.string().c_str(), line.data(), nullptr, nullptr, FALSE, CREATE_SUSPENDED, nullptr,
                                 workDir.empty() ? nullptr : workDir.c_str(), &si, &pi_) != 0;
        err = started ? 0 : GetLastError();
        // Any other error is final and is reported at once.
        if (started || err != ERROR_INTERNAL_ERROR) break;
        // The pause grows with the attempts: 200 ms after the first failure, 400 ms after the
        // second.
        Sleep(200 * (attempt + 1));
    }
    // A constructor that throws gets no destructor call, so the job handle has to be closed here.
    if (!started) {
        if (job_) CloseHandle(job_);
        throw std::runtime_error("cannot start " + exe.string() + " (error " + std::to_string(err) + ")");
    }
    // Everything the program starts joins the job too, so one kill ends the stand-in Notepads as well.
    if (job_) AssignProcessToJobObject(job_, pi_.hProcess);
    ResumeThread(pi_.hThread);
}

// The thread handle and the job stay null on this road, which is why the destructor and kill()
// test for them before use.
Program::Program(DWORD pid) {
    pi_.dwProcessId = pid;
    pi_.hProcess = OpenProcess(PROCESS_ALL_ACCESS, FALSE, pid);
    if (!pi_.hProcess) throw std::runtime_error("cannot open process " + std::to_string(pid));
}

Program::~Program() {
    // The kill has to come before the handles are closed, because it ends the process and waits
    // for it through them.
    kill();
    if (pi_.hThread) CloseHandle(pi_.hThread);
    CloseHandle(pi_.hProcess);
    if (job_) CloseHandle(job_);
}

// The Unix path of a file under Wine, or empty elsewhere.
std::string unixPath(const std::string& windowsPath) {
    using ToUnix = char*(CDECL*)(LPCWSTR);
    // The lookup of this Wine export gives null on Windows itself, and the empty result then tells
    // the caller that there is no Unix path.
    auto toUnix = reinterpret_cast<ToUnix>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name")));
    if (!toUnix) return {};
    std::wstring wide(windowsPath.begin(), windowsPath.end());
    char* name = toUnix(wide.c_str());
    if (!name) return {};
    std::string s = name;
    // Wine allocates the name on the process heap, so it goes back there and not to free().
    HeapFree(GetProcessHeap(), 0, name);
    return s;
}

// Starts a Unix program (Wine starts those too, without a handle to wait on); false when it cannot.
bool startUnix(const std::string& program, const std::string& args) {
    std::string line = program + " " + args;
    std::string exe = "Z:" + program;
    std::replace(exe.begin(), exe.end(), '/', '\\');
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessA(exe.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return false;
    if (pi.hThread) CloseHandle(pi.hThread);
    if (pi.hProcess) CloseHandle(pi.hProcess);
    return true;
}

std::vector<DWORD> processesWithWindow(const std::string& cls, const std::string& caption) {
    // The callback must be a plain function, so its lambda captures nothing and gets the search
    // terms and the result list through the LPARAM.
    struct Ctx {
        const std::string &cls, &caption;
        std::vector<DWORD> found;
    } ctx{cls, caption, {}};
    EnumWindows(
        [](HWND w, LPARAM p) -> BOOL {
            auto& c = *reinterpret_cast<Ctx*>(p);
            DWORD pid = 0;
            GetWindowThreadProcessId(w, &pid);
            // A process is added once for each matching window, so its id can appear more than
            // once.
            if (IsWindowVisible(w) && className(w) == c.cls && windowText(w) == c.caption) c.found.push_back(pid);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&ctx));
    return ctx.found;
}

DWORD waitNewProcessWindow(const std::string& cls, const std::string& caption, const std::vector<DWORD>& known,
                           Millis bound) {
    DWORD found = 0;
    waitUntil(
        [&] {
            // The caller must collect `known` before it starts the program, or the new process
            // would count as an old one. The assignment inside the return hands the id out through
            // `found`, which stays 0 on a timeout.
            for (DWORD pid : processesWithWindow(cls, caption))
                if (std::find(known.begin(), known.end(), pid) == known.end()) return (found = pid) != 0;
            return false;
        },
        bound);
    return found;
}

// A wait of zero milliseconds returns at once; a timeout means that the process has not ended.
bool Program::running() const { return WaitForSingleObject(pi_.hProcess, 0) == WAIT_TIMEOUT; }

std::optional<DWORD> Program::waitExit(Millis bound) {
    // The wait decides whether the program has ended, not the exit code, since a running process
    // also reports a code (STILL_ACTIVE).
    if (WaitForSingleObject(pi_.hProcess, static_cast<DWORD>(bound.count())) != WAIT_OBJECT_0) return std::nullopt;
    DWORD code = 0;
    GetExitCodeProcess(pi_.hProcess, &code);
    return code;
}

void Program::kill() {
    // The job goes first and takes the children along. The direct kill then covers a program taken
    // over by its id, or one that did not get into a job. A second call does no harm, so a test
    // may kill before the destructor does.
    if (job_) TerminateJobObject(job_, 99);
    if (running()) TerminateProcess(pi_.hProcess, 99);
    // Termination only begins with the calls above, so this waits up to five seconds for the
    // process to be gone.
    WaitForSingleObject(pi_.hProcess, 5000);
}

std::vector<HWND> Program::topWindows(bool visibleOnly) const {
    struct Ctx {
        DWORD pid;
        bool visibleOnly;
        std::vector<HWND> found;
    } ctx{pi_.dwProcessId, visibleOnly, {}};
    EnumWindows(
        [](HWND w, LPARAM p) -> BOOL {
            auto& c = *reinterpret_cast<Ctx*>(p);
            DWORD pid = 0;
            GetWindowThreadProcessId(w, &pid);
            // Enumeration covers the windows of all processes, so the owner's id is the filter;
            // hidden windows are kept unless the caller asked for visible ones.
            if (pid == c.pid && (!c.visibleOnly || IsWindowVisible(w))) c.found.push_back(w);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&ctx));
    return ctx.found;
}

HWND Program::waitWindow(const std::string& cls, const std::string& caption, Millis bound) const {
    HWND found = nullptr;
    waitUntil(
        [&] {
            for (HWND w : topWindows(true)) {
                if ((cls.empty() || className(w) == cls) && windowText(w) == caption) {
                    found = w;
                    return true;
                }
            }
            // Returning true here ends the polling early with `found` still null, so the result is
            // taken from the handle and not from waitUntil. The windows are looked at first on
            // every round.
            return !running();  // no window will come from a program that has ended
        },
        bound);
    return found;
}

HWND Program::waitMainWindow(Millis bound) const {
    // A null handle has two causes, and whether the process still runs picks the message for the
    // failed test.
    HWND w = waitWindow("VantrelMainForm", "Vantrel 0.2", bound);
    if (!w) throw std::runtime_error(running() ? "no visible \"Vantrel 0.2\" window within the bound"
                                               : "vantrel.exe ended before showing its window");
    return w;
}

HWND Program::waitDialog(const std::string& caption, Millis bound) const {
    return waitWindow("#32770", caption, bound);
}

std::vector<DWORD> childProcesses(DWORD pid) {
    std::vector<DWORD> found;
    HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snap == INVALID_HANDLE_VALUE) return found;
    PROCESSENTRY32 entry{};
    // Process32First fails unless the size is filled in beforehand.
    entry.dwSize = sizeof entry;
    // The parent id is compared directly, so grandchildren are not found.
    for (BOOL more = Process32First(snap, &entry); more; more = Process32Next(snap, &entry))
        if (entry.th32ParentProcessID == pid) found.push_back(entry.th32ProcessID);
    CloseHandle(snap);
    return found;
}

// ---- windows

std::string windowText(HWND w) {
    DWORD_PTR length = 0;
    // GetWindowText does not read the text of another process's controls, so the message is sent
    // instead. The timeout keeps a hung program from hanging the test; the result is then empty,
    // the same as for a window without text.
    if (!SendMessageTimeoutA(w, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 2000, &length)) return {};
    // The extra byte is for the terminating NUL that WM_GETTEXT writes.
    std::string text(length + 1, '\0');
    DWORD_PTR copied = 0;
    if (!SendMessageTimeoutA(w, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()), SMTO_ABORTIFHUNG,
                             2000, &copied))
        return {};
    // The length was asked for separately and may be larger than what was copied, so the count
    // from the copy decides.
    text.resize(copied);
    return text;
}

std::string className(HWND w) {
    char buf[256] = {};
    GetClassNameA(w, buf, sizeof buf);
    return buf;
}

LONG_PTR style(HWND w) { return GetWindowLongPtrA(w, GWL_STYLE); }
LONG_PTR exStyle(HWND w) { return GetWindowLongPtrA(w, GWL_EXSTYLE); }

RECT windowRect(HWND w) {
    RECT r{};
    GetWindowRect(w, &r);
    return r;
}

RECT rectInParent(HWND child) {
    RECT r = windowRect(child);
    // The rectangle is passed as two points, its corners. With the parent's client area starting
    // at (100, 200) on the screen, a child at (110, 230) comes out at (10, 30).
    MapWindowPoints(HWND_DESKTOP, GetParent(child), reinterpret_cast<POINT*>(&r), 2);
    return r;
}

SIZE clientSize(HWND w) {
    RECT r{};
    GetClientRect(w, &r);
    return {r.right - r.left, r.bottom - r.top};
}

std::vector<HWND> children(HWND parent) {
    std::vector<HWND> found;
    for (HWND c = GetWindow(parent, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) found.push_back(c);
    return found;
}

HWND child(HWND parent, int id) { return GetDlgItem(parent, id); }

// ---- input

void click(HWND button) { PostMessageA(button, BM_CLICK, 0, 0); }

HWND focus(HWND anyWindowOfThread) {
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    // GetFocus answers for the caller's own input queue, while this call can ask another program's
    // thread. Null means either that the thread has no focus or that the query failed.
    if (!GetGUIThreadInfo(GetWindowThreadProcessId(anyWindowOfThread, nullptr), &info)) return nullptr;
    return info.hwndFocus;
}

bool setFocus(HWND control) {
    HWND top = GetAncestor(control, GA_ROOT);
    const DWORD theirs = GetWindowThreadProcessId(control, nullptr);
    const DWORD ours = GetCurrentThreadId();
    // Sharing the input state for a moment is what lets another thread's SetFocus reach the program's window.
    AttachThreadInput(ours, theirs, TRUE);
    SetForegroundWindow(top);
    SetFocus(control);
    AttachThreadInput(ours, theirs, FALSE);
    // Both conditions matter: SendInput feeds the foreground window, and within it the key goes to
    // the focused control. The queues are already separated again, so this checks a state that
    // lasts.
    return waitUntil([&] { return focus(control) == control && GetForegroundWindow() == top; });
}

INPUT keyInput(WORD vk, bool up) {
    INPUT in{};
    in.type = INPUT_KEYBOARD;
    in.ki.wVk = vk;
    in.ki.wScan = static_cast<WORD>(MapVirtualKeyA(vk, MAPVK_VK_TO_VSC));
    in.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
    switch (vk) {  // the keys of the extended set arrive with their flag, as a keyboard sends them
        case VK_LEFT: case VK_RIGHT: case VK_UP: case VK_DOWN: case VK_HOME: case VK_END: case VK_PRIOR:
        case VK_NEXT: case VK_INSERT: case VK_DELETE: case VK_RCONTROL: case VK_RMENU: case VK_DIVIDE:
            in.ki.dwFlags |= KEYEVENTF_EXTENDEDKEY;
            break;
        default: break;
    }
    return in;
}

std::vector<INPUT> keyStroke(WORD vk, bool shift) {
    auto key = keyInput;
    std::vector<INPUT> keys;
    // Shift goes down first and comes up last, so it is held for the whole stroke. Such a stroke
    // has four events and two key-ups, and Probe::type waits for both.
    if (shift) keys.push_back(key(VK_SHIFT, false));
    keys.push_back(key(vk, false));
    keys.push_back(key(vk, true));
    if (shift) keys.push_back(key(VK_SHIFT, true));
    return keys;
}

void sendKeys(const std::vector<INPUT>& keys) {
    // SendInput wants a pointer to non-const data, hence the copy. One call for the whole list
    // keeps other input from slipping in between the events.
    std::vector<INPUT> copy = keys;
    SendInput(static_cast<UINT>(copy.size()), copy.data(), sizeof(INPUT));
}

// ---- clipboard

namespace {
bool openClipboard() {
    // Another program may hold the clipboard for a moment, so opening is retried for up to kBound.
    // After a true result the caller has to close it again.
    return waitUntil([] { return OpenClipboard(nullptr) != FALSE; });
}
}  // namespace

std::optional<std::string> clipboardText() {
    if (!openClipboard()) throw std::runtime_error("the clipboard stayed busy");
    // No value means that the clipboard holds no CF_TEXT, which differs from an empty text.
    std::optional<std::string> text;
    if (HANDLE data = GetClipboardData(CF_TEXT)) {
        if (const char* p = static_cast<const char*>(GlobalLock(data))) {
            // The data belongs to the clipboard, so it is copied while locked and the handle is
            // not freed.
            text = p;
            GlobalUnlock(data);
        }
    }
    CloseClipboard();
    return text;
}

void setClipboardText(const std::string& text) {
    if (!openClipboard()) throw std::runtime_error("the clipboard stayed busy");
    EmptyClipboard();
    // The clipboard requires movable global memory, and CF_TEXT ends with a NUL, hence the extra
    // byte.
    HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1);
    memcpy(GlobalLock(mem), text.c_str(), text.size() + 1);
    GlobalUnlock(mem);
    // Once this succeeds the system owns the memory, so it must not be freed here.
    SetClipboardData(CF_TEXT, mem);
    CloseClipboard();
}

// ---- the probe (its other half is probe_dll.cpp)

struct Probe::Shared {
    // Two processes read this memory, so the layout has to be the same on both sides. The counters
    // are handled with interlocked calls, and the window handle travels as a fixed 64-bit number.
    volatile LONG keyUps;
    volatile LONG request;
    volatile LONG answered;
    std::uint64_t target;
    char answer[8192];
};

namespace {
// The program's id in the name keeps the probes of different programs apart, and a process can
// work the name out from its own id.
std::string probeMappingName(DWORD pid) { return "VantrelE2EProbe." + std::to_string(pid); }
}  // namespace

Probe::Probe(HWND mainWindow) : main_(mainWindow) {
    DWORD pid = 0;
    const DWORD thread = GetWindowThreadProcessId(mainWindow, &pid);
    // The mapping is backed by the paging file and starts zeroed, so the counters begin at 0. It
    // is made before the hook is set, so it is there when the library first runs in the program.
    mapping_ = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, sizeof(Shared),
                                  probeMappingName(pid).c_str());
    if (!mapping_) throw std::runtime_error("cannot make the probe's shared memory");
    shared_ = static_cast<Shared*>(MapViewOfFile(mapping_, FILE_MAP_ALL_ACCESS, 0, 0, sizeof(Shared)));
    dll_ = LoadLibraryA((testExeDir() / "vantrel_e2e_probe.dll").string().c_str());
    // Through a plain function type: the exported address comes back typed as a procedure without parameters.
    auto proc = dll_ ? reinterpret_cast<HOOKPROC>(reinterpret_cast<void (*)()>(GetProcAddress(dll_, "vantrelProbeHook")))
                     : nullptr;
    if (!shared_ || !proc) throw std::runtime_error("cannot load vantrel_e2e_probe.dll beside the test program");
    // A hook on another process's thread needs its procedure in a library, so the DLL is loaded
    // here too and its module handle passed along.
    hook_ = SetWindowsHookExA(WH_GETMESSAGE, proc, dll_, thread);
    if (!hook_) throw std::runtime_error("cannot hook the program's GUI thread");
    // The library is loaded into the program with the first message its thread takes after the hook is set.
    describe(mainWindow);
}

Probe::~Probe() {
    // The hook goes first, while the library holding its procedure is still loaded here.
    if (hook_) UnhookWindowsHookEx(hook_);
    if (shared_) UnmapViewOfFile(shared_);
    if (mapping_) CloseHandle(mapping_);
    if (dll_) FreeLibrary(dll_);
}

// Exchanging 0 for 0 changes nothing and serves as an atomic read.
long Probe::keyUps() const { return InterlockedCompareExchange(&shared_->keyUps, 0, 0); }

std::map<std::string, std::string> Probe::describe(HWND w) {
    // Every process that registers this string gets the same message number.
    static const UINT message = RegisterWindowMessageA("VantrelE2EProbe");
    // The target must be in place before the request number rises, since that number announces it.
    // There is one slot, so one question can be open at a time.
    shared_->target = reinterpret_cast<std::uint64_t>(w);
    const LONG request = InterlockedIncrement(&shared_->request);
    PostMessageA(main_, message, 0, 0);
    // Waiting for this exact number keeps an answer to an earlier request from being taken for
    // this one.
    if (!waitUntil([&] { return InterlockedCompareExchange(&shared_->answered, 0, 0) == request; }))
        throw std::runtime_error("the probe inside vantrel.exe did not answer");
    std::map<std::string, std::string> facts;
    std::istringstream lines(shared_->answer);
    for (std::string line; std::getline(lines, line);) {
        // The split is at the first '=', so a value may contain more of them. Lines without one
        // are skipped.
        const auto eq = line.find('=');
        if (eq != std::string::npos) facts[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return facts;
}

void Probe::type(const std::vector<INPUT>& keys) {
    long ups = 0;
    for (const INPUT& in : keys) ups += (in.ki.dwFlags & KEYEVENTF_KEYUP) ? 1 : 0;
    // The count is read before sending, because the program may take the keys at once. For a
    // shifted stroke `ups` is 2, so a count of 10 has to reach 12.
    const long before = keyUps();
    sendKeys(keys);
    if (!waitUntil([&] { return keyUps() >= before + ups; }))
        throw std::runtime_error("vantrel.exe did not take the keys sent to it");
    // The key-up has been taken from the queue, so the key-down before it has been handled; a message sent
    // now is handled after whatever that key-up itself set off.
    DWORD_PTR ignored = 0;
    SendMessageTimeoutA(main_, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 2000, &ignored);
}

// ---- the stand-in Notepad's records

NotepadRecorder::NotepadRecorder() : dir_("notepad"), file_(dir_.path() / "starts.txt") {
    // A child copies the environment when it starts, so the recorder has to exist before the
    // Program whose starts it should catch.
    SetEnvironmentVariableA("VANTREL_E2E_RECORD", file_.string().c_str());
}

NotepadRecorder::~NotepadRecorder() { SetEnvironmentVariableA("VANTREL_E2E_RECORD", nullptr); }

std::vector<NotepadStart> NotepadRecorder::starts() const {
    std::vector<NotepadStart> found;
    // Before the first record there is no file; the loop then reads nothing and the list is empty.
    std::ifstream in(file_, std::ios::binary);
    NotepadStart current;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const auto eq = line.find('=');
        // Without a '=' the key is the whole line, which is how a bare "end" is recognised.
        const std::string key = line.substr(0, eq), value = eq == std::string::npos ? "" : line.substr(eq + 1);
        if (key == "pid") current.pid = static_cast<DWORD>(std::stoul(value));
        if (key == "module") current.module = value;
        if (key == "cmdline") current.cmdline = value;
        if (key == "cwd") current.cwd = value;
        if (key == "show") current.show = value;
        // A record counts once its "end" line is there, so one still being written is left out.
        // The reset keeps its fields from leaking into the next record.
        if (key == "end") {
            found.push_back(current);
            current = {};
        }
    }
    return found;
}

std::vector<NotepadStart> NotepadRecorder::waitStarts(std::size_t count, Millis bound) const {
    std::vector<NotepadStart> found;
    waitUntil(
        [&] {
            // The whole file is read again on every round. At the bound the caller gets what there
            // is, possibly fewer than `count`, and has to check the size.
            found = starts();
            return found.size() >= count;
        },
        bound);
    return found;
}

}  // namespace e2e
