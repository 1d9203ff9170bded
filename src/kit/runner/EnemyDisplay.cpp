/*
 * Describes a component that has no fields, built on first use.
 */
#include "kit/runner/EnemyDisplay.hpp"

namespace cs {

const ComponentType& EnemyDisplay::StaticType() {
    static const ComponentType type = DescribeComponent<EnemyDisplay>("EnemyDisplay", {});
    return type;
}

}  // namespace cs
