/*
 * Projects a live target's world position plus an offset to a screen pixel, optionally clamped
 * inside the viewport. The target is read afresh on each call and no result is stored.
 */
#include "platform/ui/ScreenAnchor.hpp"

#include <glm/common.hpp>

#include "platform/scene/CameraView.hpp"
#include "platform/scene/ComponentType.hpp"
#include "platform/scene/GameObject.hpp"
#include "platform/scene/World.hpp"

namespace cs {

const ComponentType& ScreenAnchor::StaticType() {
    static const ComponentType type = DescribeComponent<ScreenAnchor>(
        "ScreenAnchor",
        {Field<&ScreenAnchor::target>("target"), Field<&ScreenAnchor::worldOffset>("worldOffset"),
         Field<&ScreenAnchor::clampToScreen>("clampToScreen"),
         Field<&ScreenAnchor::screenMargin>("screenMargin")});
    return type;
}

void ScreenAnchor::SetTarget(GameObject* object) {
    target = object;
}

std::optional<glm::vec2> ScreenAnchor::ScreenPoint(const CameraView& view, float unit) const {
    const GameObject* live = target;
    if (!live) return std::nullopt;
    const glm::vec3 p = view.WorldToScreen(live->Position() + worldOffset);
    if (p.z < 0.0f) return std::nullopt;  // behind the camera: no sensible place on the screen
    glm::vec2 pixel{p.x, p.y};
    if (clampToScreen) {
        // The cap at half the viewport keeps clamp's lower bound from passing its upper one:
        // margin 20 at unit 2 gives 40, but a viewport 60 wide cuts it to 30.
        const glm::vec2 margin = glm::min(glm::vec2(screenMargin * unit), view.viewport * 0.5f);
        pixel = glm::clamp(pixel, margin, view.viewport - margin);
    }
    return pixel;
}

}  // namespace cs
