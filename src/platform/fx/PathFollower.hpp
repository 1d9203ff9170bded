#pragma once
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "platform/scene/Component.hpp"

namespace cs {

/// Moves its object along an authored polyline at `speed`, with a sideways and vertical offset,
/// facing along the path. With `loop` the path is closed (last point back to the first) and
/// travel goes round; otherwise it stops at the last point.
class PathFollower : public Component {
public:
    static const ComponentType& StaticType();
    const ComponentType& Type() const override { return StaticType(); }

    std::vector<glm::vec3> points;  // world positions
    float speed = 1.0f;             // metres per second along the path
    bool loop = false;
    float sidewaysOffset = 0.0f;  // metres to the right of the path
    float verticalOffset = 0.0f;
    float distance = 0.0f;  // run-time: metres travelled

    /// (sideways, vertical) offset of the motion, metres.
    void SetMotionOffset(glm::vec2 offset) {
        sidewaysOffset = offset.x;
        verticalOffset = offset.y;
    }
    glm::vec2 MotionOffset() const { return {sidewaysOffset, verticalOffset}; }
    /// Length of the path in metres (closed when looping).
    float Length() const;
    /// Point on the path `d` metres from its start, before the offsets.
    glm::vec3 PointAt(float d) const;

    void OnFrame() override;

private:
    /// Segment index and how far into it `d` lies, for the (closed) path.
    bool Locate(float d, std::size_t& segment, float& along) const;
    glm::vec3 Vertex(std::size_t i) const { return points[i % points.size()]; }
};

}  // namespace cs
