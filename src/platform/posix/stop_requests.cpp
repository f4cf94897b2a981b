// The stop-request handler: two flags shared with the handler, and nothing but async-signal-safe calls in it.
#include "platform/posix/stop_requests.h"

#include <signal.h>

#include "platform/posix/posix_file_system.h"

namespace vantrel::platform::posix {

namespace {

volatile sig_atomic_t saving = 0;     // saves in flight: a move's own steps hold one, its index save another
volatile sig_atomic_t requested = 0;  // the signal that came during it, 0 for none

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

// Ends the program by the signal itself, so that whoever waits for it sees how it ended.
void endBy(int signal) {
    struct sigaction plain {};
    plain.sa_handler = SIG_DFL;
    sigemptyset(&plain.sa_mask);
    ::sigaction(signal, &plain, nullptr);
    ::raise(signal);  // delivered once the handler (if in one) returns, or at once
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signal);
    ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
}

void onStopRequest(int signal) {
    if (saving) {
        if (!requested) requested = signal;
        return;
    }
    endBy(signal);
}

}  // namespace

void holdStopRequestsDuringSaves() {
    for (int signal : kStopSignals) {
        struct sigaction was {};
        if (::sigaction(signal, nullptr, &was) == 0 && was.sa_handler == SIG_IGN) continue;  // nohup, a background job
        struct sigaction held {};
        held.sa_handler = onStopRequest;
        sigemptyset(&held.sa_mask);
        for (int other : kStopSignals) sigaddset(&held.sa_mask, other);
        held.sa_flags = SA_RESTART;
        ::sigaction(signal, &held, nullptr);
    }
}

void stopRequestsWait() { saving = saving + 1; }

bool stopRequested() { return requested != 0; }

void stopRequestsGo() {
    if (saving > 0) saving = saving - 1;
    if (saving > 0) return;  // the outer one carries the request out, once it has put its own work back
    if (const int signal = requested) endBy(signal);
}

void PosixFileSystem::saveStarts() { stopRequestsWait(); }
bool PosixFileSystem::stopAsked() { return stopRequested(); }
void PosixFileSystem::saveEnds() { stopRequestsGo(); }

}  // namespace vantrel::platform::posix
