/*
 * Registers the avatar text as a named field; the component runs no logic of its own.
 */
#include "patients/ModelDisplay.hpp"

namespace cs {

const ComponentType& ModelDisplay::StaticType() {
    static const ComponentType type =
        DescribeComponent<ModelDisplay>("ModelDisplay", {Field<&ModelDisplay::avatar>("avatar")});
    return type;
}

}  // namespace cs
