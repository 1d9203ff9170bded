/*
 * Advances a distance along a polyline each frame, then places the object there, shifted by the
 * offsets and turned along the current segment. OnFrame updates distance first; Locate turns it
 * into a segment and a remainder, and PointAt goes through Locate too, so position and facing come
 * from the same segment. Length and Locate must count segments the same way, or the wrap would not
 * meet the path's end.
 */
#include "platform/fx/PathFollower.hpp"

#include <cmath>

#include <glm/geometric.hpp>

#include "platform/scene/GameObject.hpp"
#include "platform/scene/World.hpp"

namespace cs {

const ComponentType& PathFollower::StaticType() {
    static const ComponentType type = DescribeComponent<PathFollower>(
        "PathFollower",
        {Field<&PathFollower::points>("points"), Field<&PathFollower::speed>("speed"),
         Field<&PathFollower::loop>("loop"), Field<&PathFollower::sidewaysOffset>("sidewaysOffset"),
         Field<&PathFollower::verticalOffset>("verticalOffset"),
         Field<&PathFollower::distance>("distance")});
    return type;
}

float PathFollower::Length() const {
    if (points.size() < 2) return 0.0f;
    // Closed, three points give three segments, and Vertex wraps index 3 back to 0; open, they
    // give two.
    const std::size_t segments = loop ? points.size() : points.size() - 1;
    float length = 0.0f;
    for (std::size_t i = 0; i < segments; ++i) length += glm::distance(Vertex(i), Vertex(i + 1));
    return length;
}

// Takes each segment's length off d in turn: lengths 3, 0 and 4 with d = 5 give segment 2, along
// 2. A negative d lands on the start of the first segment that has length.
bool PathFollower::Locate(float d, std::size_t& segment, float& along) const {
    if (points.size() < 2) return false;
    const std::size_t segments = loop ? points.size() : points.size() - 1;
    std::size_t last = 0;  // last segment of positive length, where a clamped end lands
    for (std::size_t i = 0; i < segments; ++i) {
        const float l = glm::distance(Vertex(i), Vertex(i + 1));
        if (l <= 0.0f) continue;
        last = i;
        if (d <= l) {
            segment = i;
            along = std::max(0.0f, d);
            return true;
        }
        d -= l;
    }
    segment = last;
    along = glm::distance(Vertex(last), Vertex(last + 1));
    return along > 0.0f;
}

glm::vec3 PathFollower::PointAt(float d) const {
    if (points.empty()) return glm::vec3(0.0f);
    std::size_t segment = 0;
    float along = 0.0f;
    if (!Locate(d, segment, along)) return points.front();
    const glm::vec3 a = Vertex(segment);
    const glm::vec3 b = Vertex(segment + 1);
    // The divisor is above zero because Locate returns true only for a segment of positive length.
    return a + (b - a) * (along / glm::distance(a, b));
}

void PathFollower::OnFrame() {
    if (points.empty()) return;
    const float length = Length();
    distance += speed * GetWorld().GetTime().deltaTime;
    // Floor also wraps backward travel: with length 10, a distance of -2 becomes 8.
    if (loop && length > 0.0f)
        distance -= length * std::floor(distance / length);
    else
        distance = std::clamp(distance, 0.0f, length);

    glm::vec3 tangent{0.0f};
    std::size_t segment = 0;
    float along = 0.0f;
    if (Locate(distance, segment, along))
        tangent = glm::normalize(Vertex(segment + 1) - Vertex(segment));

    const glm::vec3 up{0.0f, 1.0f, 0.0f};
    const glm::vec3 side = glm::cross(up, tangent);  // right of the direction of travel
    GameObject& o = Object();
    // A vertical or zero tangent leaves nothing to normalise, so the object's own right carries
    // the offset and its facing is left alone.
    const bool level = glm::length(side) > 1e-4f;
    const glm::vec3 right = level ? glm::normalize(side) : o.Right();
    const glm::vec3 position = PointAt(distance) + right * sidewaysOffset + up * verticalOffset;
    o.SetPosition(position);
    if (level) o.LookAt(position + tangent, up);
}

}  // namespace cs
