// The replaced global allocator: malloc, unless the armed limit says this allocation fails.
#include "support/failing_allocator.h"

#include <cstdlib>
#include <new>

namespace vantrel::testing_support {

// A function-local static, so an allocation made while other files' globals are still being
// constructed already finds a usable limit.
AllocationLimit& allocationLimit() {
    static AllocationLimit limit;
    return limit;
}

}  // namespace vantrel::testing_support

namespace {

void* allocate(std::size_t n) {
    vantrel::testing_support::AllocationLimit& l = vantrel::testing_support::allocationLimit();
    // made counts only while failAt is set and moves past it, so this check fails one allocation
    // per arming: with failAt 2, the calls that see made 0 and 1 pass, the third throws and the
    // fourth passes.
    if (l.failAt >= 0 && l.made++ == l.failAt) throw std::bad_alloc();
    if (n > l.largestBlock) throw std::bad_alloc();
    // malloc(0) may return null, which would look like exhaustion.
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t n) { return allocate(n); }
void* operator new[](std::size_t n) { return allocate(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    try {
        return allocate(n);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void* operator new[](std::size_t n, const std::nothrow_t& t) noexcept { return operator new(n, t); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
