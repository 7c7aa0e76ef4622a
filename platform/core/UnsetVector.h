#pragma once
// Vectors whose new elements are left unset when they are sized: for arrays that a pass
// writes wholly (often on the workers, which so also take the first touch of their pages),
// where a zero fill before would be a pass of its own, and one made on the calling thread
// that the workers' writes then have to take the cache lines back from.

#include <cstddef>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "platform/core/Memory.h"

namespace platform {

template <typename T> struct TUnsetAllocator : std::allocator<T> {
    template <typename U> struct rebind {
        using other = TUnsetAllocator<U>;
    };
    TUnsetAllocator() = default;
    template <typename U> TUnsetAllocator(const TUnsetAllocator<U>&) noexcept {}
    template <typename U> void construct(U* p) noexcept { ::new (static_cast<void*>(p)) U; }
    template <typename U, typename... A> void construct(U* p, A&&... args)
    {
        ::new (static_cast<void*>(p)) U(std::forward<A>(args)...);
    }
};

template <typename T> using TUnsetVector = std::vector<T, TUnsetAllocator<T>>;

//! The same for the large arrays that must go back to the system once freed (a mesh's): their
//! memory comes from AllocateLargeBuffer.
template <typename T> struct TLargeUnsetAllocator : TUnsetAllocator<T> {
    static_assert(alignof(T) <= alignof(std::max_align_t), "the heap aligns no further");
    template <typename U> struct rebind {
        using other = TLargeUnsetAllocator<U>;
    };
    TLargeUnsetAllocator() = default;
    template <typename U> TLargeUnsetAllocator(const TLargeUnsetAllocator<U>&) noexcept {}
    T* allocate(std::size_t n)
    {
        if (n > std::size_t(-1) / sizeof(T))
            throw std::bad_array_new_length();
        void* p = AllocateLargeBuffer(n * sizeof(T), false);
        if (!p)
            throw std::bad_alloc();
        return static_cast<T*>(p);
    }
    void deallocate(T* p, std::size_t) noexcept { FreeLargeBuffer(p); }
};

template <typename T> using TLargeUnsetVector = std::vector<T, TLargeUnsetAllocator<T>>;

}  // namespace platform
