/*
 * Describes the line's points, width and colour by name, once, on the first call of StaticType.
 */
#include "platform/fx/Polyline.hpp"

namespace cs {

const ComponentType& Polyline::StaticType() {
    static const ComponentType type = DescribeComponent<Polyline>(
        "Polyline", {Field<&Polyline::points>("points"), Field<&Polyline::width>("width"),
                     Field<&Polyline::color>("color")});
    return type;
}

}  // namespace cs
