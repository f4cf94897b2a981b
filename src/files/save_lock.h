// A save's hold on one file while it works, so that a second save (or a load that would put right what
// the first one has beside the file) of it at the same moment waits for the first or is refused.
#pragma once

#include <memory>
#include <string>

#include "platform/file_system.h"

namespace vantrel::files {

// How many times, and how long apart, a lock held by another save is asked for: five seconds in all,
// what a save of a big file takes on a slow disk.
constexpr int kLockAttempts = 100;
constexpr int kLockPauseMs = 50;

// A file beside the saved one ("<name>.save.lock": the command line's lock of an index, held around a
// save of it, is "<name>.lock") opened for nobody else while it is held: another program's save of
// the file cannot open it until it goes, and a program that is killed lets go of it with its handle.
// What the lock file holds says it is ours, so somebody's own file of that name is never taken or
// removed; a lock file a killed save left is taken over and removed. On POSIX the backend holds a
// file opened for nobody else with an exclusive lock of its own, so two saves there wait the same way.
class SaveLock {
public:
    explicit SaveLock(platform::FileSystem& fs) : fs_(fs) {}
    ~SaveLock();
    SaveLock(const SaveLock&) = delete;
    SaveLock& operator=(const SaveLock&) = delete;

    enum class Outcome {
        Held,    // ours until this goes
        Busy,    // another save holds it still after every attempt
        NoLock,  // none can be made here (a folder we may not write in, the name taken by somebody's file)
    };
    Outcome take(const std::string& target, int attempts = kLockAttempts);
    const std::string& name() const { return name_; }

private:
    Outcome tryOnce(bool& held);

    platform::FileSystem& fs_;
    std::string name_;
    std::unique_ptr<platform::OpenFile> file_;
    bool ours_ = false;  // remove it when it goes
};

// The lock file of a save of target.
std::string lockName(const std::string& target);
// Why a save gives up on a file another save holds.
std::string busyReason(const std::string& lock);

}  // namespace vantrel::files
