// The memory of another process, read from outside: its working set and peak working set through
// GetProcessMemoryInfo on its handle (Wine answers both from the Linux process's resident size, VmRSS and VmHWM),
// the peak set back to the present through /proc/<pid>/clear_refs of the Wine process behind it, and a watch that
// ends the process when it grows past a cap, so a benchmark never takes the machine's memory from everyone else.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <thread>

namespace winbench {

struct Memory {
    std::uint64_t workingSet = 0, peakWorkingSet = 0;
};

class ProcessMemory {
public:
    // `tag` is a word of the process's command line that no other process has: it finds the Linux process.
    ProcessMemory(DWORD pid, const std::string& tag, std::uint64_t capBytes);
    ~ProcessMemory();
    ProcessMemory(const ProcessMemory&) = delete;
    ProcessMemory& operator=(const ProcessMemory&) = delete;

    std::optional<Memory> now() const;
    // The same figures as the Linux process's /proc status gives them (VmRSS, VmHWM), to show that both agree.
    std::optional<Memory> fromProc() const;
    // Sets the peak back to the present working set; false when the Linux process could not be reached.
    bool resetPeak();
    bool canResetPeak() const { return !unixDir_.empty(); }
    // The largest working set the watch saw since the last resetPeak (sampled every few milliseconds).
    std::uint64_t sampledPeak() const { return sampled_.load(); }
    // The watch ended the process: its working set passed the cap.
    bool stoppedAtCap() const { return stopped_.load(); }
    std::uint64_t cap() const { return cap_; }

private:
    void watch();

    HANDLE process_ = nullptr;
    std::string unixDir_;  // "Z:\proc\<pid>", or empty
    std::uint64_t cap_;
    std::atomic<std::uint64_t> sampled_{0};
    std::atomic<bool> stopped_{false}, done_{false};
    std::thread watch_;
};

// The cap for one process: VANTREL_BENCH_MEMORY_CAP_MB, or half the memory available now, at most 12 GiB.
std::uint64_t memoryCap();

std::string megabytes(std::uint64_t bytes);  // "123.4"

}  // namespace winbench
