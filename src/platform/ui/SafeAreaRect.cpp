/*
 * Describes a fieldless component; the description is built on first call.
 */
#include "platform/ui/SafeAreaRect.hpp"

namespace cs {

const ComponentType& SafeAreaRect::StaticType() {
    static const ComponentType type = DescribeComponent<SafeAreaRect>("SafeAreaRect", {});
    return type;
}

}  // namespace cs
