// Entry of the end-to-end test program: GoogleTest with a watchdog that bounds every single test.
//
// A test that outlives its bound (a vantrel.exe that hangs in a way no single wait caught) is reported by name,
// and the whole program ends with code 3; ending us closes the job handles, which kills what the tests started.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

class Watchdog : public ::testing::EmptyTestEventListener {
public:
    explicit Watchdog(DWORD boundMs) : bound_(boundMs), armed_(CreateEventA(nullptr, FALSE, FALSE, nullptr)) {
        CreateThread(nullptr, 0, &Watchdog::run, this, 0, nullptr);
    }

    void OnTestStart(const ::testing::TestInfo& info) override {
        name_ = std::string(info.test_suite_name()) + "." + info.name();
        InterlockedExchange(&running_, 1);
        SetEvent(armed_);
    }
    void OnTestEnd(const ::testing::TestInfo&) override {
        InterlockedExchange(&running_, 0);
        SetEvent(armed_);
    }

private:
    static DWORD WINAPI run(void* self) {
        auto& w = *static_cast<Watchdog*>(self);
        for (;;) {
            // Each start or end of a test wakes us; a test still running after the whole bound is stuck.
            const DWORD waited = WaitForSingleObject(w.armed_, w.running_ ? w.bound_ : INFINITE);
            if (waited == WAIT_TIMEOUT && w.running_) {
                std::fprintf(stderr, "\n[ WATCHDOG ] %s ran longer than %lu s: killing what it started\n",
                             w.name_.c_str(), w.bound_ / 1000);
                std::fflush(stderr);
                std::fflush(stdout);
                TerminateProcess(GetCurrentProcess(), 3);
            }
        }
    }

    DWORD bound_;
    HANDLE armed_;
    volatile LONG running_ = 0;
    std::string name_;
};

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    const char* bound = std::getenv("VANTREL_E2E_TEST_BOUND_S");
    const DWORD seconds = bound ? static_cast<DWORD>(std::strtoul(bound, nullptr, 10)) : 90;
    ::testing::UnitTest::GetInstance()->listeners().Append(new Watchdog(seconds * 1000));
    return RUN_ALL_TESTS();
}
