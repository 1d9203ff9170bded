#pragma once
#include <cstddef>

namespace cs {

/// A byte offset into the bound buffer, in the pointer GL's attribute and draw calls take.
inline const void* BufferOffset(std::size_t bytes) {
    return reinterpret_cast<const void*>(bytes);  // NOLINT(performance-no-int-to-ptr)
}

}  // namespace cs
