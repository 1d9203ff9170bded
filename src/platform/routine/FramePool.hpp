#pragma once
#include <cstddef>

namespace cs {

/// Size-classed free lists for coroutine frames, so that starting and ending routines in steady
/// state allocates nothing. Main thread only.
class FramePool {
public:
    static void* Allocate(std::size_t size);
    static void Release(void* p, std::size_t size) noexcept;
};

}  // namespace cs
