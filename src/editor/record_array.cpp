// Growing the line index's records.
#include "editor/record_array.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace vantrel::editor {

namespace {
// A large array reserves this many times what it needs, and at least this much address space: the pastes and
// edits of a session then grow it in place.
constexpr std::size_t kAhead = 4;
constexpr std::size_t kLeastReserved = std::size_t{256} << 20;
}  // namespace

void RecordArray::resize(std::size_t n) {
    reserve(n);
    if (n > size_) std::memset(data_ + size_, 0, (n - size_) * sizeof *data_);
    size_ = n;
}

void RecordArray::append(const std::uint64_t* from, const std::uint64_t* to) {
    const std::size_t n = static_cast<std::size_t>(to - from);
    if (size_ + n > capacity_) grow(std::max(size_ + n, size_ + size_ / 2));
    if (n) std::memcpy(data_ + size_, from, n * sizeof *data_);
    size_ += n;
}

void RecordArray::swap(RecordArray& o) noexcept {
    std::swap(data_, o.data_);
    std::swap(size_, o.size_);
    std::swap(capacity_, o.capacity_);
    heap_.swap(o.heap_);
    space_.swap(o.space_);
}

void RecordArray::grow(std::size_t n) {
    constexpr std::size_t kRecord = sizeof(std::uint64_t);
    if (n > SIZE_MAX / kRecord / kAhead) throw std::bad_alloc();
    // Within the reservation: the records stay where they are.
    if (space_ && n * kRecord <= space_.reserved()) {
        if (!space_.makeUsable(n * kRecord)) throw std::bad_alloc();
        capacity_ = space_.usable() / kRecord;
        return;
    }
    // Elsewhere: a reservation for a large array, an allocation of its own for a small one (or when the system
    // has no address space to spare), and the records copied there.
    platform::AddressSpace space;
    if (n >= kLarge) {
        space = platform::AddressSpace::reserve(std::max(n * kRecord * kAhead, kLeastReserved));
        if (space && !space.makeUsable(n * kRecord)) throw std::bad_alloc();
    }
    std::unique_ptr<std::uint64_t[]> heap;
    std::uint64_t* to = nullptr;
    std::size_t capacity = n;
    if (space) {
        to = static_cast<std::uint64_t*>(space.base());
        capacity = space.usable() / kRecord;
    } else {
        heap.reset(new std::uint64_t[n]);
        to = heap.get();
    }
    if (size_) std::memcpy(to, data_, size_ * kRecord);
    data_ = to;
    capacity_ = capacity;
    heap_ = std::move(heap);
    space_ = std::move(space);
}

}  // namespace vantrel::editor
