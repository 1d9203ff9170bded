#pragma once
#include <vector>

#include <glm/vec3.hpp>

#include "platform/fx/ColorGradient.hpp"
#include "platform/routine/Routine.hpp"
#include "platform/scene/Component.hpp"
#include "platform/scene/Ref.hpp"
#include "platform/scene/Template.hpp"

namespace cs {

/// A row of numbered finish pieces (1X, 2X, ...) one `offset` apart, coloured along the first
/// gradient, one piece per fixed step.
class FinishSystem : public Component {
public:
    static const ComponentType& StaticType();
    const ComponentType& Type() const override { return StaticType(); }

    bool isSpawnOnActivation = false;
    int spawnAmount = 0;  // pieces; also the divisor of each piece's gradient position
    Template template_;   // a mesh with a renderer and a text label among its children
    std::vector<Ref<GameObject>> finishPiecesList;
    glm::vec3 offset{0.0f};                // metres from one piece to the next
    glm::vec3 rotation{0.0f};              // local Euler degrees of every piece
    std::vector<ColorGradient> gradients;  // only the first is used

    Routine Create(int amount);

    void OnActivate() override;
};

}  // namespace cs
