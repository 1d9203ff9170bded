#pragma once
#include <cstdint>
#include <functional>

namespace cs {

/// Weak handle to a scene object: slot index plus generation, so a destroyed object is detected.
struct ObjectId {
    std::uint32_t index = 0;
    std::uint32_t generation = 0;  // 0 means "no object"
    explicit operator bool() const { return generation != 0; }
    bool operator==(const ObjectId&) const = default;
};

}  // namespace cs
