#pragma once
#include <cstddef>
#include <vector>

#include <glm/vec2.hpp>

#include "platform/scene/Id.hpp"

namespace cs {

/// Which object each pixel shows: screen pixels with the origin bottom-left, as input uses.
struct IdBuffer {
    glm::ivec2 size{0};
    std::vector<ObjectId> pixels;  // rows bottom-up; an empty id where nothing is drawn

    /// Nothing outside the buffer.
    ObjectId At(int x, int y) const;
    std::size_t Count(ObjectId id) const;
    /// Mean position of the pixels showing `id`; (-1, -1) when none does.
    glm::vec2 Centroid(ObjectId id) const;
};

}  // namespace cs
