// Large blocks on huge pages, for vantrel-cli on Linux: the loaded definition, its line index and
// the windows of the rewrite are each one block of many megabytes, and filling such a block page by
// page costs a fault per 4 KB (25,000 for a 100 MB text); on 2 MB pages it costs fifty. The system
// gives huge pages to memory that asks for them (transparent huge pages in "madvise" mode), so the
// program's allocation function asks for them on every large block. Blocks are freed by free(), as
// the standard library's operator delete does. Not under AddressSanitizer, which owns allocation.
#if defined(__linux__) && !defined(__SANITIZE_ADDRESS__)

#include <sys/mman.h>

#include <cstdlib>
#include <new>

namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;
constexpr std::size_t kLargeBlock = 4 * kHugePage;

}  // namespace

void* operator new(std::size_t n) {
    for (;;) {
        void* p = nullptr;
        if (n >= kLargeBlock) {
            const std::size_t rounded = (n + kHugePage - 1) & ~(kHugePage - 1);
            p = std::aligned_alloc(kHugePage, rounded);
            if (p) ::madvise(p, rounded, MADV_HUGEPAGE);  // a hint: without huge pages the block is as good
        } else {
            p = std::malloc(n == 0 ? 1 : n);
        }
        if (p) return p;
        const std::new_handler handler = std::get_new_handler();
        if (!handler) throw std::bad_alloc();
        handler();
    }
}

#endif
