/*
 * Turns a surface's local size and center into an oriented world box, and tells the navigation
 * system when the surface comes or goes.
 */
#include "platform/nav/NavAgent.hpp"

#include <glm/common.hpp>
#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/nav/NavSystem.hpp"
#include "platform/nav/NavTileBuilder.hpp"
#include "platform/scene/GameObject.hpp"
#include "platform/scene/World.hpp"

namespace cs {

const ComponentType& NavSurface::StaticType() {
    static const ComponentType type = DescribeComponent<NavSurface>(
        "NavSurface", {Field<&NavSurface::obstacle>("obstacle"), Field<&NavSurface::size>("size"),
                       Field<&NavSurface::center>("center")});
    return type;
}

NavBox NavSurface::WorldBox() const {
    const GameObject& o = Object();
    const glm::quat r = o.Rotation();
    NavBox box;
    box.center = o.TransformPoint(center);
    for (int i = 0; i < 3; ++i) {
        glm::vec3 e(0.0f);
        e[i] = 1.0f;
        box.axis[i] = glm::normalize(r * e);
    }
    // The absolute value keeps half extents positive under a mirrored scale: scale -2 with size 3
    // gives 3.
    box.half = glm::abs(o.LossyScale() * size) * 0.5f;
    box.obstacle = obstacle;
    return box;
}

void NavSurface::OnActivate() {
    if (NavSystem* nav = GetWorld().TryService<NavSystem>()) nav->SurfaceChanged(*this);
}

// Same call as on activation: SurfaceChanged reads IsActiveAndEnabled, which must already be false
// here for the box to be removed.
void NavSurface::OnDeactivate() {
    if (NavSystem* nav = GetWorld().TryService<NavSystem>()) nav->SurfaceChanged(*this);
}

}  // namespace cs
