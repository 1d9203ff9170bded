#include "platform/nav/NavAgent.hpp"
#include "platform/nav/NavSystem.hpp"
#include "platform/scene/World.hpp"

namespace cs {

const ComponentType& NavSurface::StaticType() {
    static const ComponentType type = DescribeComponent<NavSurface>(
        "NavSurface", {Field<&NavSurface::obstacle>("obstacle"), Field<&NavSurface::size>("size"),
                       Field<&NavSurface::center>("center")});
    return type;
}

void NavSurface::OnActivate() {
    if (NavSystem* nav = GetWorld().TryService<NavSystem>()) nav->SurfaceChanged(*this);
}

void NavSurface::OnDeactivate() {
    if (NavSystem* nav = GetWorld().TryService<NavSystem>()) nav->SurfaceChanged(*this);
}

}  // namespace cs
