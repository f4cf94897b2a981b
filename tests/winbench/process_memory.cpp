/*
 * Measures and limits another process from two sides: through a Windows handle, and through the
 * Linux process's files under Z:\proc. The constructor opens the handle, searches for the Linux
 * directory by the tag, then starts a thread that samples the working set about every 5 ms. That
 * thread shares only atomics with callers; the handle, cap and directory are set before it starts
 * and stay fixed until it is joined. Without the Linux directory the sampling and the cap still
 * work.
 */
#include "process_memory.h"

#include <psapi.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace winbench {

namespace {

// Reads until a read gives no bytes, because files under /proc report a size of 0. An unopenable
// file gives the same empty string as an empty one.
std::string readSmallFile(const std::string& path) {
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return {};
    std::string text;
    char buf[4096];
    DWORD n = 0;
    while (ReadFile(h, buf, sizeof buf, &n, nullptr) && n > 0 && text.size() < 65536) text.append(buf, n);
    CloseHandle(h);
    return text;
}

// The Linux process whose command line holds `tag` as a word of its own (Wine shows the Windows command line).
std::string findUnixProcess(const std::string& tag) {
    WIN32_FIND_DATAA entry{};
    HANDLE find = FindFirstFileA("Z:\\proc\\*", &entry);
    if (find == INVALID_HANDLE_VALUE) return {};
    std::string found;
    do {
        const std::string name = entry.cFileName;
        // Process directories are all digits; this skips entries such as "self" and "meminfo".
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
        const std::string dir = "Z:\\proc\\" + name;
        std::string cmdline = readSmallFile(dir + "\\cmdline");
        // Linux separates the arguments with NUL bytes; as spaces they pass the word-end test
        // below.
        std::replace(cmdline.begin(), cmdline.end(), '\0', ' ');
        const std::size_t at = cmdline.find(tag);
        if (at == std::string::npos) continue;
        const std::size_t after = at + tag.size();
        // With the tag "bench-12-1", the command line "bench-12-10" is rejected here because a '0'
        // follows the match.
        if (after < cmdline.size() && cmdline[after] != ' ' && cmdline[after] != '"') continue;
        found = dir;
        break;
    } while (FindNextFileA(find, &entry));
    FindClose(find);
    return found;
}

}  // namespace

ProcessMemory::ProcessMemory(DWORD pid, const std::string& tag, std::uint64_t capBytes)
    : process_(OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ | PROCESS_TERMINATE | SYNCHRONIZE, FALSE, pid)),
      cap_(capBytes) {
    // Wine makes the Linux process a moment after the Windows one; its command line may come later still.
    for (int i = 0; i < 200 && unixDir_.empty(); ++i) {
        // At most 200 tries with 10 ms between them: about two seconds plus the time of the
        // searches.
        unixDir_ = findUnixProcess(tag);
        if (unixDir_.empty()) Sleep(10);
    }
    watch_ = std::thread([this] { watch(); });
}

ProcessMemory::~ProcessMemory() {
    // Must come before the join, which would otherwise never return; the handle is closed last
    // because watch() uses it.
    done_ = true;
    watch_.join();
    if (process_) CloseHandle(process_);
}

std::optional<Memory> ProcessMemory::now() const {
    PROCESS_MEMORY_COUNTERS c{};
    c.cb = sizeof c;
    if (!process_ || !GetProcessMemoryInfo(process_, &c, sizeof c)) return std::nullopt;
    return Memory{c.WorkingSetSize, c.PeakWorkingSetSize};
}

std::optional<Memory> ProcessMemory::fromProc() const {
    if (unixDir_.empty()) return std::nullopt;
    const std::string status = readSmallFile(unixDir_ + "\\status");
    auto field = [&status](const char* name) -> std::uint64_t {
        const std::size_t at = status.find(name);
        // "VmRSS:   1234 kB" gives 1234 << 10 = 1263616 bytes: strtoull skips the blanks and stops
        // before the unit. A missing field counts as 0.
        return at == std::string::npos ? 0 : std::strtoull(status.c_str() + at + std::strlen(name), nullptr, 10) << 10;
    };
    return Memory{field("VmRSS:"), field("VmHWM:")};
}

bool ProcessMemory::resetPeak() {
    if (unixDir_.empty()) return false;
    HANDLE h = CreateFileA((unixDir_ + "\\clear_refs").c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                           nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    DWORD wrote = 0;
    const bool ok = WriteFile(h, "5", 1, &wrote, nullptr) && wrote == 1;  // 5: the peak resident size only
    CloseHandle(h);
    const std::optional<Memory> m = now();
    // The sampled peak restarts from the present too, even when the write failed.
    sampled_ = m ? m->workingSet : 0;
    return ok;
}

void ProcessMemory::watch() {
    while (!done_) {
        if (const std::optional<Memory> m = now()) {
            std::uint64_t seen = sampled_.load();
            // A failed exchange reloads `seen`, so the loop ends once the stored peak is at least
            // this sample, even if resetPeak() changed it meanwhile.
            while (m->workingSet > seen && !sampled_.compare_exchange_weak(seen, m->workingSet)) {
            }
            if (m->workingSet > cap_ && !stopped_) {
                // Set before the process ends, so a caller that finds it gone can already tell the
                // cap was the cause.
                stopped_ = true;
                std::printf("  the working set passed the cap of %s MB: process ended\n", megabytes(cap_).c_str());
                TerminateProcess(process_, 98);
            }
        }
        Sleep(5);
    }
}

std::uint64_t memoryCap() {
    if (const char* mb = std::getenv("VANTREL_BENCH_MEMORY_CAP_MB"); mb && *mb)
        return std::strtoull(mb, nullptr, 10) << 20;
    MEMORYSTATUSEX s{};
    s.dwLength = sizeof s;
    GlobalMemoryStatusEx(&s);
    // With 16 GiB available the cap is 8 GiB; with 40 GiB it is 12 GiB.
    return std::min<std::uint64_t>(s.ullAvailPhys / 2, std::uint64_t{12} << 30);
}

std::string megabytes(std::uint64_t bytes) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f", static_cast<double>(bytes) / 1048576.0);
    return buf;
}

}  // namespace winbench
