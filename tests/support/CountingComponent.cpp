/*
 * Writes log entries as label, colon, hook and matches them back the same way, so counters sharing
 * one log are told apart by label.
 */
#include "support/CountingComponent.hpp"

#include <algorithm>

#include "platform/physics/Collider.hpp"
#include "platform/scene/GameObject.hpp"

namespace cs::test {

const ComponentType& CountingComponent::StaticType() {
    static const ComponentType type = DescribeComponent<CountingComponent>(
        "CountingComponent", {Field<&CountingComponent::label>("label")});
    return type;
}

void CountingComponent::OnTriggerEnter(Collider& other) {
    Record("OnTriggerEnter:" + other.Object().Name());
}

void CountingComponent::OnTriggerLeave(Collider& other) {
    Record("OnTriggerLeave:" + other.Object().Name());
}

// Compares whole entries, so a trigger call is found only with the other object's name, as in
// Count("OnTriggerEnter:Door").
int CountingComponent::Count(const std::string& hook) const {
    return static_cast<int>(std::count(log->begin(), log->end(), label + ":" + hook));
}

}  // namespace cs::test
