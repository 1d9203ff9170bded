#pragma once
#include <string>

#include "platform/scene/Component.hpp"

namespace cs {

/// One alternative body model of a patient, with the avatar its animation needs.
class ModelDisplay : public Component {
public:
    static const ComponentType& StaticType();
    const ComponentType& Type() const override { return StaticType(); }
    std::string avatar;
};

}  // namespace cs
