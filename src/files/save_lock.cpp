// The lock a save holds beside its file.
#include "files/save_lock.h"

#include "files/file_steps.h"

namespace vantrel::files {

using platform::FileError;
using platform::FileErrorKind;

namespace {

constexpr std::string_view kLockLine = "vantrel: a save of this file holds this lock\n";

// A file another program holds for itself; Wine also says "access denied" for one whose holder is being
// killed, until it has gone.
bool isHeld(FileErrorKind k) {
    return k == FileErrorKind::SharingViolation || k == FileErrorKind::LockViolation || k == FileErrorKind::AccessDenied;
}

}  // namespace

std::string lockName(const std::string& target) { return target + ".save.lock"; }

std::string busyReason(const std::string& lock) {
    return "Another save of the file has not finished (it holds \"" + lock + "\"); try again when it has.";
}

SaveLock::~SaveLock() {
    if (!file_) return;
    file_->close();
    // Another save may have opened it between the close and here: then the removal fails, and that
    // save removes it in its turn.
    try {
        // A removal refused for a moment (a scanner looking at the new file) is tried again.
        if (ours_) steps::whileHeld(fs_, [&] { return fs_.remove(name_); });
    } catch (...) {  // nothing more can be done for it on the way out
    }
}

// One try; `held` tells that another save holds the lock now.
SaveLock::Outcome SaveLock::tryOnce(bool& held) {
    held = false;
    FileError e;
    if (fs_.facts(name_).error) {
        // A name free a moment before: what an exception leaves behind under it is ours to remove.
        try {
            file_ = fs_.open(name_, platform::FileAccess::Write, platform::FileShare::None,
                             platform::FileCreation::CreateNew, e);
        } catch (...) {
            fs_.remove(name_);
            throw;
        }
    } else {
        e.kind = FileErrorKind::AlreadyExists;
    }
    if (!file_ && e.kind == FileErrorKind::AlreadyExists) {
        // Held by a save now, or left by one that was stopped: ours only when it says so (or is empty).
        auto in = fs_.open(name_, platform::FileAccess::Read, platform::FileShare::Read,
                           platform::FileCreation::OpenExisting, e);
        if (!in) {
            held = isHeld(e.kind);
            return held || e.kind == FileErrorKind::FileNotFound ? Outcome::Busy : Outcome::NoLock;
        }
        std::string head(kLockLine.size() + 1, '\0');
        std::size_t got = 0;
        if (in->read(head.data(), head.size(), got)) return Outcome::NoLock;
        head.resize(got);
        in.reset();
        if (!head.empty() && head != kLockLine) return Outcome::NoLock;  // somebody's own file
        ours_ = !head.empty();
        file_ = fs_.open(name_, platform::FileAccess::Write, platform::FileShare::None,
                         platform::FileCreation::OpenExisting, e);
        if (!file_) {
            held = isHeld(e.kind);
            return held || e.kind == FileErrorKind::FileNotFound ? Outcome::Busy : Outcome::NoLock;
        }
        return Outcome::Held;
    }
    if (!file_) {
        held = isHeld(e.kind);
        return held ? Outcome::Busy : Outcome::NoLock;
    }
    ours_ = true;
    std::size_t wrote = 0;
    file_->write(kLockLine.data(), kLockLine.size(), wrote);  // best effort: an empty lock is taken as ours too
    platform::PathFacts hidden;
    hidden.hidden = true;
    fs_.setAttributes(name_, hidden);
    return Outcome::Held;
}

SaveLock::Outcome SaveLock::take(const std::string& target, int attempts) {
    name_ = lockName(target);
    for (int attempt = 0;; ++attempt) {
        bool held = false;
        const Outcome o = tryOnce(held);
        if (o != Outcome::Busy) return o;
        file_.reset();
        ours_ = false;
        if (attempt + 1 >= attempts) return Outcome::Busy;
        if (held) fs_.pause(kLockPauseMs);
    }
}

}  // namespace vantrel::files
