// Memory for many rows that the system may back with large pages: a long run's rows fill
// megabytes, and each fresh small page costs a fault, together more than writing the rows.
#pragma once

#include <cstddef>

// Below a large page's size (2 MiB) the memory comes from the ordinary heap.
void* allocateLargePages(std::size_t bytes);
void freeLargePages(void* memory, std::size_t bytes) noexcept;

// A standard allocator over allocateLargePages, for a std::vector that grows to megabytes.
template <class T>
struct LargePageAllocator
{
    using value_type = T;
    LargePageAllocator() = default;
    template <class U>
    LargePageAllocator(const LargePageAllocator<U>&) noexcept
    {
    }
    T* allocate(std::size_t count) { return static_cast<T*>(allocateLargePages(count * sizeof(T))); }
    void deallocate(T* memory, std::size_t count) noexcept { freeLargePages(memory, count * sizeof(T)); }
    template <class U>
    friend bool operator==(const LargePageAllocator&, const LargePageAllocator<U>&) noexcept
    {
        return true;
    }
};

// A large page's size where the system has them.
inline constexpr std::size_t kLargePageBytes = std::size_t{2} << 20;

// A block of bytes (a whole number of small pages) mapped from the system, zeroed, in large pages
// where it may be. Throws std::bad_alloc when the system refuses it.
void* mapLargePages(std::size_t bytes);
// The block grown to bytes, its contents kept: its pages are moved, not copied, so that growing a
// block of hundreds of megabytes stays cheap. The block may move. Throws std::bad_alloc when the
// system refuses it, leaving the block as it was.
void* remapLargePages(void* block, std::size_t oldBytes, std::size_t bytes);
void unmapLargePages(void* block, std::size_t bytes) noexcept;
