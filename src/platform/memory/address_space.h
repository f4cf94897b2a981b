// Address space set aside for an array that may grow large: growing it within its reservation moves nothing,
// so the array is never held twice while it grows. Only the pages written to take memory.
#pragma once

#include <cstddef>
#include <utility>

namespace vantrel::platform {

class AddressSpace {
public:
    AddressSpace() = default;
    // At least `bytes` of address space, none of it usable yet; empty when the system has no such range.
    static AddressSpace reserve(std::size_t bytes);
    AddressSpace(AddressSpace&& o) noexcept { swap(o); }
    AddressSpace& operator=(AddressSpace&& o) noexcept {
        AddressSpace(std::move(o)).swap(*this);
        return *this;
    }
    AddressSpace(const AddressSpace&) = delete;
    AddressSpace& operator=(const AddressSpace&) = delete;
    ~AddressSpace();

    void swap(AddressSpace& o) noexcept {
        std::swap(base_, o.base_);
        std::swap(reserved_, o.reserved_);
        std::swap(usable_, o.usable_);
    }
    explicit operator bool() const { return base_ != nullptr; }
    void* base() const { return base_; }
    std::size_t reserved() const { return reserved_; }
    std::size_t usable() const { return usable_; }
    // Makes the first `bytes` (at most reserved()) usable; false when the system will not back them.
    bool makeUsable(std::size_t bytes);

private:
    void* base_ = nullptr;
    std::size_t reserved_ = 0, usable_ = 0;
};

}  // namespace vantrel::platform
