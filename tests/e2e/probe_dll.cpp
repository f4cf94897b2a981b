// The in-process half of the end-to-end probe: a message hook that Wine loads into vantrel.exe's GUI thread.
//
// Font and icon handles mean nothing in another process, so the facts behind them are read here and written to
// shared memory that the test made ("VantrelE2EProbe.<pid>", laid out as Probe::Shared in driver.cpp).
// The hook also counts the key-up messages the thread takes, which tells the test when a sent key was handled.
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <string>

namespace {

struct Shared {
    volatile LONG keyUps;
    volatile LONG request;
    volatile LONG answered;
    std::uint64_t target;
    char answer[8192];
};

Shared* shared() {
    static Shared* view = nullptr;
    if (!view) {
        char name[64];
        std::snprintf(name, sizeof name, "VantrelE2EProbe.%lu", GetCurrentProcessId());
        if (HANDLE mapping = OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, name))
            view = static_cast<Shared*>(MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, sizeof(Shared)));
    }
    return view;
}

std::string iconSize(HICON icon) {
    ICONINFO info{};
    if (!icon || !GetIconInfo(icon, &info)) return "none";
    BITMAP bm{};
    GetObjectA(info.hbmColor ? info.hbmColor : info.hbmMask, sizeof bm, &bm);
    const LONG height = info.hbmColor ? bm.bmHeight : bm.bmHeight / 2;  // a mask-only icon stacks AND over XOR
    if (info.hbmColor) DeleteObject(info.hbmColor);
    if (info.hbmMask) DeleteObject(info.hbmMask);
    return std::to_string(bm.bmWidth) + "x" + std::to_string(height);
}

std::string describe(HWND w) {
    std::string out;
    auto put = [&](const char* key, const std::string& value) { out += std::string(key) + "=" + value + "\n"; };

    HFONT font = reinterpret_cast<HFONT>(SendMessageA(w, WM_GETFONT, 0, 0));
    LOGFONTA lf{};
    if (font && GetObjectA(font, sizeof lf, &lf)) {
        put("font.face", lf.lfFaceName);
        put("font.height", std::to_string(lf.lfHeight));
        put("font.weight", std::to_string(lf.lfWeight));
        put("font.italic", std::to_string(lf.lfItalic));
        put("font.charset", std::to_string(lf.lfCharSet));
        // What the system really draws with: the requested face may have been replaced by another one.
        HDC dc = GetDC(nullptr);
        HGDIOBJ old = SelectObject(dc, font);
        TEXTMETRICA tm{};
        GetTextMetricsA(dc, &tm);
        put("font.fixedPitch", (tm.tmPitchAndFamily & TMPF_FIXED_PITCH) ? "0" : "1");  // the bit means variable
        char buf[1024];
        auto* otm = reinterpret_cast<OUTLINETEXTMETRICA*>(buf);
        if (GetOutlineTextMetricsA(dc, sizeof buf, otm))
            put("font.real", buf + reinterpret_cast<std::uintptr_t>(otm->otmpFamilyName));
        else
            put("font.real", "bitmap");
        SelectObject(dc, old);
        ReleaseDC(nullptr, dc);
    } else {
        put("font.face", "none");
    }

    put("icon.big", iconSize(reinterpret_cast<HICON>(SendMessageA(w, WM_GETICON, ICON_BIG, 0))));
    put("icon.small", iconSize(reinterpret_cast<HICON>(SendMessageA(w, WM_GETICON, ICON_SMALL, 0))));
    put("class.icon", iconSize(reinterpret_cast<HICON>(GetClassLongPtrA(w, GCLP_HICON))));
    put("class.iconsm", iconSize(reinterpret_cast<HICON>(GetClassLongPtrA(w, GCLP_HICONSM))));

    char cwd[MAX_PATH] = {};
    GetCurrentDirectoryA(sizeof cwd, cwd);
    put("process.cwd", cwd);
    return out;
}

}  // namespace

extern "C" __declspec(dllexport) LRESULT CALLBACK vantrelProbeHook(int code, WPARAM removal, LPARAM lparam) {
    static const UINT request = RegisterWindowMessageA("VantrelE2EProbe");
    const MSG* msg = reinterpret_cast<const MSG*>(lparam);
    Shared* s = code == HC_ACTION && removal == PM_REMOVE ? shared() : nullptr;
    if (s && (msg->message == WM_KEYUP || msg->message == WM_SYSKEYUP)) InterlockedIncrement(&s->keyUps);
    if (s && msg->message == request) {
        const std::string answer = describe(reinterpret_cast<HWND>(s->target));
        lstrcpynA(s->answer, answer.c_str(), sizeof s->answer);
        InterlockedExchange(&s->answered, s->request);
    }
    return CallNextHookEx(nullptr, code, removal, lparam);
}
