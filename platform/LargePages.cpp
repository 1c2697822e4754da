/*
 * Hands out memory that the kernel is asked to back with huge pages. It either allocates 2 MiB
 * aligned, rounded blocks (falling back to the heap for small sizes) or maps anonymous blocks that
 * mremap can grow without copying.
 */
#include "platform/LargePages.h"

#include <cstdlib>
#include <new>

#include <sys/mman.h>

void* allocateLargePages(std::size_t bytes)
{
    if (bytes < kLargePageBytes)
        return ::operator new(bytes);
    // aligned_alloc needs a size that is a whole multiple of the alignment: 3 MiB rounds to 4 MiB.
    const std::size_t rounded = (bytes + kLargePageBytes - 1) / kLargePageBytes * kLargePageBytes;
    void* const memory = std::aligned_alloc(kLargePageBytes, rounded);
    if (memory == nullptr)
        throw std::bad_alloc();
    ::madvise(memory, rounded, MADV_HUGEPAGE); // a hint only; failure just means small pages
    return memory;
}

void freeLargePages(void* memory, std::size_t bytes) noexcept
{
    // The caller must pass the byte count it allocated with, so that freeing picks the same
    // source: below 2 MiB that is operator new, otherwise aligned_alloc.
    if (bytes < kLargePageBytes)
        ::operator delete(memory);
    else
        std::free(memory);
}

void* mapLargePages(std::size_t bytes)
{
    void* const block = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (block == MAP_FAILED)
        throw std::bad_alloc();
    ::madvise(block, bytes, MADV_HUGEPAGE); // a hint only; failure just means small pages
    return block;
}

void* remapLargePages(void* block, std::size_t oldBytes, std::size_t bytes)
{
    // MREMAP_MAYMOVE lets the kernel move the pages elsewhere when the block cannot grow where it
    // is. The huge-page hint is then applied again over the whole new size.
    void* const moved = ::mremap(block, oldBytes, bytes, MREMAP_MAYMOVE);
    if (moved == MAP_FAILED)
        throw std::bad_alloc();
    ::madvise(moved, bytes, MADV_HUGEPAGE);
    return moved;
}

void unmapLargePages(void* block, std::size_t bytes) noexcept
{
    ::munmap(block, bytes);
}
