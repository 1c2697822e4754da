#include "RowAllocator.h"

#include <sys/mman.h>

#include <cstdint>

namespace {

constexpr std::size_t kHugePageBytes = std::size_t{2} << 20;

std::size_t mappedSize(std::size_t bytes)
{
    return (bytes + kHugePageBytes - 1) / kHugePageBytes * kHugePageBytes;
}

} // namespace

void* allocateRowBlock(std::size_t bytes)
{
    if (bytes < kHugePageBytes)
        return ::operator new(bytes);

    // Map one huge page more than needed and trim both ends so the block starts on a huge-page
    // boundary: only aligned 2 MiB ranges can be backed by huge pages.
    const std::size_t size = mappedSize(bytes);
    void* mapped = mmap(nullptr, size + kHugePageBytes, PROT_READ | PROT_WRITE,
                        MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        throw std::bad_alloc();
    const auto start = reinterpret_cast<std::uintptr_t>(mapped);
    const std::uintptr_t aligned = (start + kHugePageBytes - 1) & ~(kHugePageBytes - 1);
    const std::size_t head = aligned - start;
    if (head != 0)
        munmap(mapped, head);
    const std::size_t tail = kHugePageBytes - head;
    if (tail != 0)
        munmap(reinterpret_cast<void*>(aligned + size), tail);
    void* block = reinterpret_cast<void*>(aligned);
#ifdef MADV_HUGEPAGE
    madvise(block, size, MADV_HUGEPAGE); // a hint; without huge pages the block still works
#endif
    return block;
}

void releaseRowBlock(void* block, std::size_t bytes) noexcept
{
    if (block == nullptr)
        return;
    if (bytes < kHugePageBytes)
        ::operator delete(block);
    else
        munmap(block, mappedSize(bytes));
}
