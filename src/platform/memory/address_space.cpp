// Reserving address space: VirtualAlloc on Windows (reserved, then committed as it is needed), an anonymous
// mapping elsewhere (its pages get memory when first written).
#include "platform/memory/address_space.h"

#include <algorithm>
#include <utility>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/mman.h>
#endif

namespace vantrel::platform {

namespace {
constexpr std::size_t kGranule = std::size_t{64} << 10;
std::size_t roundUp(std::size_t n) { return (n + kGranule - 1) / kGranule * kGranule; }
}  // namespace

AddressSpace AddressSpace::reserve(std::size_t bytes) {
    AddressSpace s;
    if (bytes == 0 || bytes > (std::size_t{1} << 46)) return s;
    bytes = roundUp(bytes);
#ifdef _WIN32
    s.base_ = VirtualAlloc(nullptr, bytes, MEM_RESERVE, PAGE_NOACCESS);
#else
    void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    s.base_ = p == MAP_FAILED ? nullptr : p;
#endif
    if (s.base_) s.reserved_ = bytes;
    return s;
}

AddressSpace::~AddressSpace() {
    if (!base_) return;
#ifdef _WIN32
    VirtualFree(base_, 0, MEM_RELEASE);
#else
    munmap(base_, reserved_);
#endif
}

bool AddressSpace::makeUsable(std::size_t bytes) {
    if (bytes <= usable_) return true;
    if (!base_ || bytes > reserved_) return false;
#ifdef _WIN32
    // Committed a little ahead, so that growing by one record is not a system call each time.
    const std::size_t to = std::min(reserved_, roundUp(std::max(bytes, usable_ + usable_ / 8)));
    if (!VirtualAlloc(static_cast<char*>(base_) + usable_, to - usable_, MEM_COMMIT, PAGE_READWRITE)) return false;
    usable_ = to;
#else
    usable_ = reserved_;  // every page of the mapping is usable already
#endif
    return true;
}

}  // namespace vantrel::platform
