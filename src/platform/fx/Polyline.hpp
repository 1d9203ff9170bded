#pragma once
#include <cstddef>
#include <vector>

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "platform/scene/Component.hpp"

namespace cs {

/// A polyline drawn through a list of world points.
class Polyline : public Component {
public:
    static const ComponentType& StaticType();
    const ComponentType& Type() const override { return StaticType(); }
    std::vector<glm::vec3> points;
    float width = 0.05f;  // metres
    glm::vec4 color{1.0f};

    std::size_t PointCount() const { return points.size(); }
    /// New points start at the origin; 0 hides the line.
    void SetPointCount(std::size_t count) { points.resize(count); }
    /// Ignored past the end.
    void SetPoint(std::size_t i, glm::vec3 p) {
        if (i < points.size()) points[i] = p;
    }
};

}  // namespace cs
