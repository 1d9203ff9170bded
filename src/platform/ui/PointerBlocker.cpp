/*
 * Describes a component without fields, building the description once on first call.
 */
#include "platform/ui/PointerBlocker.hpp"

namespace cs {

const ComponentType& PointerBlocker::StaticType() {
    static const ComponentType type = DescribeComponent<PointerBlocker>("PointerBlocker", {});
    return type;
}

}  // namespace cs
