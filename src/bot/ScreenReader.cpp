/*
 * Turns scene positions into pixels of the camera's view and pixels back into floor points. Look
 * has to run first, because until then Pixel and Floor answer null, and the view it stores serves
 * the later calls until the next Look. Seen chains the two conversions, and Known falls back on a
 * map of earlier sightings when Seen finds nothing.
 */
#include "bot/ScreenReader.hpp"

#include <cmath>

#include <glm/geometric.hpp>

#include "platform/scene/GameObject.hpp"
#include "platform/scene/World.hpp"

namespace cs {

void ScreenReader::Look(const World& world, glm::vec2 screen) {
    view_ = CameraView::FromWorld(world, screen);
    looked_ = true;
}

std::optional<glm::vec2> ScreenReader::Pixel(glm::vec3 world) const {
    if (!looked_) return std::nullopt;
    const glm::vec3 p = view_.WorldToScreen(world);
    if (p.z < 0.0f || p.z > 1.0f) return std::nullopt;
    if (p.x < 0.0f || p.y < 0.0f || p.x > view_.viewport.x || p.y > view_.viewport.y)
        return std::nullopt;
    return glm::vec2(p.x, p.y);
}

std::optional<glm::vec3> ScreenReader::Floor(glm::vec2 pixel) const {
    if (!looked_) return std::nullopt;
    glm::vec3 origin, direction;
    view_.ScreenRay(pixel, origin, direction);
    if (direction.y > -1e-4f) return std::nullopt;  // the ray never comes down to the floor
    // Solves origin.y + t * direction.y = 0: from a height of 10 with direction.y at -0.5, t is
    // 20. The check above keeps the divisor away from zero.
    const float t = -origin.y / direction.y;
    return origin + direction * t;
}

std::optional<glm::vec3> ScreenReader::Seen(const GameObject& object) const {
    glm::vec3 foot = object.Position();
    // A raised point would come back displaced, where its ray meets the floor behind it, so the
    // foot is put on the floor first.
    foot.y = 0.0f;
    const std::optional<glm::vec2> pixel = Pixel(foot);
    if (!pixel) return std::nullopt;
    std::optional<glm::vec3> floor = Floor(*pixel);
    if (floor) floor->y = 0.0f;
    return floor;
}

std::optional<glm::vec3> ScreenReader::Known(const GameObject& object) const {
    if (const std::optional<glm::vec3> now = Seen(object)) {
        remembered_[Key(object)] = *now;
        return now;
    }
    const auto it = remembered_.find(Key(object));
    if (it == remembered_.end()) return std::nullopt;
    return it->second;
}

float ScreenReader::Heading() const {
    return std::atan2(view_.forward.x, view_.forward.z);
}

std::uint64_t ScreenReader::Key(const GameObject& object) {
    const ObjectId id = object.Id();
    // Index 2 with generation 3 gives 0x200000003, so an object reusing a slot under a new
    // generation does not inherit the old one's place.
    return (std::uint64_t{id.index} << 32) | id.generation;
}

}  // namespace cs
