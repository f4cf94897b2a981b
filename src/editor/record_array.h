// The line index's records: an array of 8-byte records that, once large, grows where it lies.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/memory/address_space.h"

namespace vantrel::editor {

// Like a vector of records, with one difference: a large array lives in address space reserved well beyond
// its size, so growing it (a paste of a million lines) moves nothing and never holds the index twice. A small
// one (the lines of an edit, kept for its undo) is an ordinary allocation. Growing throws std::bad_alloc
// when the memory is not there, and then nothing has changed.
class RecordArray {
public:
    // From this many records on, the array lives in reserved address space.
    static constexpr std::size_t kLarge = std::size_t{1} << 17;

    RecordArray() = default;
    RecordArray(RecordArray&& o) noexcept { swap(o); }
    RecordArray& operator=(RecordArray&& o) noexcept {
        RecordArray(std::move(o)).swap(*this);
        return *this;
    }

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    std::size_t capacity() const { return capacity_; }
    std::uint64_t* data() { return data_; }
    const std::uint64_t* data() const { return data_; }
    std::uint64_t* begin() { return data_; }
    std::uint64_t* end() { return data_ + size_; }
    const std::uint64_t* begin() const { return data_; }
    const std::uint64_t* end() const { return data_ + size_; }
    std::uint64_t& operator[](std::size_t i) { return data_[i]; }
    std::uint64_t operator[](std::size_t i) const { return data_[i]; }

    void reserve(std::size_t n) {
        if (n > capacity_) grow(n);
    }
    // Records added are zero.
    void resize(std::size_t n);
    void push_back(std::uint64_t r) {
        if (size_ == capacity_) grow(size_ < 8 ? 8 : size_ * 2);
        data_[size_++] = r;
    }
    void append(const std::uint64_t* from, const std::uint64_t* to);
    // Forgets the records; the memory stays for records added later.
    void clear() { size_ = 0; }
    void swap(RecordArray& o) noexcept;

private:
    void grow(std::size_t n);  // capacity at least n, the records kept

    std::uint64_t* data_ = nullptr;
    std::size_t size_ = 0, capacity_ = 0;
    std::unique_ptr<std::uint64_t[]> heap_;  // a small array's records
    platform::AddressSpace space_;           // or a large one's
};

}  // namespace vantrel::editor
