/*
 * Looks up, counts and averages object ids in a buffer stored row by row, pixel (x, y) sitting at
 * y * size.x + x.
 */
#include "render/IdBuffer.hpp"

namespace cs {

ObjectId IdBuffer::At(int x, int y) const {
    if (x < 0 || y < 0 || x >= size.x || y >= size.y) return {};
    return pixels[static_cast<std::size_t>(y) * size.x + x];
}

std::size_t IdBuffer::Count(ObjectId id) const {
    std::size_t n = 0;
    for (const ObjectId& p : pixels) n += p == id ? 1 : 0;
    return n;
}

glm::vec2 IdBuffer::Centroid(ObjectId id) const {
    glm::dvec2 sum(0.0);
    std::size_t n = 0;
    for (int y = 0; y < size.y; ++y)
        for (int x = 0; x < size.x; ++x)
            if (pixels[static_cast<std::size_t>(y) * size.x + x] == id) {
                // Pixel centres lie at half units: a lone pixel at (3, 5) gives (3.5, 5.5).
                sum += glm::dvec2(x + 0.5, y + 0.5);
                ++n;
            }
    return n ? glm::vec2(sum / static_cast<double>(n)) : glm::vec2(-1.0f);
}

}  // namespace cs
