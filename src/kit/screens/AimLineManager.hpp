#pragma once
#include <vector>

#include <glm/vec3.hpp>

#include "platform/scene/Component.hpp"
#include "platform/scene/Ref.hpp"
#include "platform/scene/Template.hpp"

namespace cs {

class Polyline;
class RigidBody;

/// An aiming arc: a quadratic Bézier from `startPoint` over `peakPoint` (raised to
/// `point2YPosition` halfway along) to `endPoint`, drawn as a polyline with sphere markers on
/// its vertices.
class AimLineManager : public Component {
public:
    static const ComponentType& StaticType();
    const ComponentType& Type() const override { return StaticType(); }
    static AimLineManager* instance;

    Ref<GameObject> startPoint;
    Ref<GameObject> peakPoint;  // moved by SetLine
    Ref<GameObject> endPoint;
    Ref<Polyline> _lineRenderer;
    float vertexCount = 0.0f;  // segments; also the markers, rounded up
    float point2YPosition = 0.0f;
    std::vector<glm::vec3> pointList;
    Template sphereTemplate;
    std::vector<Ref<GameObject>> sphereList;

    /// Reads the three points afresh, so calling it every frame makes the arc follow them.
    void SetLine();
    void HideLine();
    void ResetEndPoint() {}

    void OnCreate() override;
    void OnFirstFrame() override;
    ~AimLineManager() override;

private:
    // Kept for authored scenes that set them; no operation reads them.
    Ref<GameObject> target;
    float gravity = 0.0f, flightTime = 0.0f, height = 0.0f;
    glm::vec3 initialVelocity{0.0f};
    Ref<RigidBody> _rigidBody;
};

}  // namespace cs
