#include "platform/LargePages.h"

#include <cstdlib>
#include <new>

#include <sys/mman.h>

void* allocateLargePages(std::size_t bytes)
{
    if (bytes < kLargePageBytes)
        return ::operator new(bytes);
    const std::size_t rounded = (bytes + kLargePageBytes - 1) / kLargePageBytes * kLargePageBytes;
    void* const memory = std::aligned_alloc(kLargePageBytes, rounded);
    if (memory == nullptr)
        throw std::bad_alloc();
    ::madvise(memory, rounded, MADV_HUGEPAGE); // a hint only; failure just means small pages
    return memory;
}

void freeLargePages(void* memory, std::size_t bytes) noexcept
{
    if (bytes < kLargePageBytes)
        ::operator delete(memory);
    else
        std::free(memory);
}
