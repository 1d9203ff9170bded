#pragma once
#include <cstddef>

namespace cs {

/// Size-classed free lists for coroutine frames and components, so that starting and ending
/// routines, and making and freeing objects, allocates nothing in steady state. Main thread only.
class FramePool {
public:
    static void* Allocate(std::size_t size);
    static void Release(void* p, std::size_t size) noexcept;
};

/// A standard allocator over the pool, for small lists that come and go with components.
template <class T>
struct FrameAllocator {
    static_assert(alignof(T) <= 16, "pool blocks are 16-byte aligned");
    using value_type = T;
    FrameAllocator() = default;
    template <class U>
    FrameAllocator(const FrameAllocator<U>&) noexcept {}
    T* allocate(std::size_t n) { return static_cast<T*>(FramePool::Allocate(n * kElement)); }
    void deallocate(T* p, std::size_t n) noexcept { FramePool::Release(p, n * kElement); }
    template <class U>
    bool operator==(const FrameAllocator<U>&) const noexcept {
        return true;
    }

private:
    // One element's size; T is often a pointer, which is meant (the list holds pointers).
    static constexpr std::size_t kElement = sizeof(T);  // NOLINT(bugprone-sizeof-expression)
};

}  // namespace cs
