/*
 * Connects an agent to the world's NavSystem, which is looked up afresh on each call. Activation
 * registers the agent and deactivation unregisters it; path requests are handed on with the agent
 * itself as argument. Without that service the queries and requests return false and the rest do
 * nothing.
 */
#include "platform/nav/NavAgent.hpp"

#include "platform/nav/NavSystem.hpp"
#include "platform/scene/GameObject.hpp"
#include "platform/scene/World.hpp"

namespace cs {

namespace {
// May return null, so each caller tests the result before using it.
NavSystem* NavOf(const Component& c) {
    return c.GetWorld().TryService<NavSystem>();
}
}  // namespace

const ComponentType& NavAgent::StaticType() {
    static const ComponentType type = DescribeComponent<NavAgent>(
        "NavAgent",
        {Field<&NavAgent::speed>("speed"), Field<&NavAgent::acceleration>("acceleration"),
         Field<&NavAgent::angularSpeed>("angularSpeed"),
         Field<&NavAgent::stoppingDistance>("stoppingDistance"), Field<&NavAgent::radius>("radius"),
         Field<&NavAgent::height>("height"), Field<&NavAgent::driven>("driven"),
         Field<&NavAgent::hasPath_>("hasPath"), Field<&NavAgent::destination_>("destination"),
         Field<&NavAgent::velocity_>("velocity")});
    return type;
}

// The private state is left out on purpose of the list and takes its header defaults, such as
// crowdIndex_ -1 and registered_ false. A new setting must be added here, or copies will silently
// get its default.
NavAgent::NavAgent(const NavAgent& other)
    : Component(other),
      speed(other.speed),
      acceleration(other.acceleration),
      angularSpeed(other.angularSpeed),
      stoppingDistance(other.stoppingDistance),
      radius(other.radius),
      height(other.height),
      driven(other.driven) {}

bool NavAgent::IsOnMesh() const {
    NavSystem* nav = NavOf(*this);
    return nav && nav->IsOnMesh(*this);
}

bool NavAgent::Warp(glm::vec3 position) {
    NavSystem* nav = NavOf(*this);
    return nav && nav->Warp(*this, position);
}

bool NavAgent::SetDestination(glm::vec3 target) {
    NavSystem* nav = NavOf(*this);
    return nav && nav->SetDestination(*this, target);
}

void NavAgent::ResetPath() {
    if (NavSystem* nav = NavOf(*this)) nav->ResetPath(*this);
}

void NavAgent::OnActivate() {
    if (NavSystem* nav = NavOf(*this)) nav->Register(*this);
}

void NavAgent::OnDeactivate() {
    if (NavSystem* nav = NavOf(*this)) nav->Unregister(*this);
}

}  // namespace cs
