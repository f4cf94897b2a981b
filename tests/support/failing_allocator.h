// An allocator that fails on request, for the test programs that check what running out of memory does: it takes
// the place of the global operator new in the program it is linked into (one per program).
#pragma once

#include <cstddef>
#include <cstdint>

namespace vantrel::testing_support {

// What the next allocations do. Set it through Armed; everything allocates as usual by default.
struct AllocationLimit {
    long failAt = -1;                       // the allocation failAt from the arming (0: the next one) fails
    std::size_t largestBlock = SIZE_MAX;    // every block of more bytes than this fails
    long made = 0;                          // allocations since the arming
};
AllocationLimit& allocationLimit();

// Arms the limit while it lives.
struct Armed {
    explicit Armed(AllocationLimit limit) { allocationLimit() = limit; }
    ~Armed() { allocationLimit() = {}; }
    Armed(const Armed&) = delete;
    Armed& operator=(const Armed&) = delete;
};

}  // namespace vantrel::testing_support
