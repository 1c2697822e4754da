// Allocator for the report's per-record rows: large blocks mapped on huge-page boundaries (cheap
// first touch), elements left default-initialised since the report pass writes each one anyway.
#pragma once

#include <cstddef>
#include <new>
#include <utility>

// Blocks from 2 MiB on are mapped from the system; smaller ones come from operator new.
void* allocateRowBlock(std::size_t bytes);
void releaseRowBlock(void* block, std::size_t bytes) noexcept;

template <class T>
struct RowAllocator
{
    using value_type = T;

    RowAllocator() = default;
    template <class U>
    RowAllocator(const RowAllocator<U>&) noexcept
    {
    }

    T* allocate(std::size_t count)
    {
        if (count > static_cast<std::size_t>(-1) / 2 / sizeof(T))
            throw std::bad_array_new_length();
        return static_cast<T*>(allocateRowBlock(count * sizeof(T)));
    }
    void deallocate(T* block, std::size_t count) noexcept { releaseRowBlock(block, count * sizeof(T)); }

    // Default-initialisation: no writes for trivial types.
    template <class U>
    void construct(U* place) noexcept(noexcept(U()))
    {
        ::new (static_cast<void*>(place)) U;
    }
    template <class U, class... Args>
    void construct(U* place, Args&&... args)
    {
        ::new (static_cast<void*>(place)) U(std::forward<Args>(args)...);
    }

    template <class U>
    friend bool operator==(const RowAllocator&, const RowAllocator<U>&) noexcept
    {
        return true;
    }
};
