#include "platform/fx/FollowCamera.hpp"

#include <algorithm>

#include "platform/scene/GameObject.hpp"
#include "platform/scene/World.hpp"

namespace cs {

const ComponentType& FollowCamera::StaticType() {
    static const ComponentType type = DescribeComponent<FollowCamera>(
        "FollowCamera",
        {Field<&FollowCamera::target>("target"), Field<&FollowCamera::moveSpeed>("moveSpeed"),
         Field<&FollowCamera::offset>("offset")});
    return type;
}

void FollowCamera::OnLateFrame() {
    if (target != seen_) {
        seen_ = target;
        seenId_ = target ? target->Id() : ObjectId{};
    }
    if (!target) return;
    if (GetWorld().Get(seenId_) != target || target->IsDestroyed()) {
        target = nullptr;
        seen_ = nullptr;
        return;
    }
    const float step = std::clamp(moveSpeed * GetWorld().GetTime().deltaTime, 0.0f, 1.0f);
    const glm::vec3 from = Object().Position();
    Object().SetPosition(from + (target->Position() + offset - from) * step);
}

namespace {
const TypeRegistration followCameraReg{FollowCamera::StaticType()};
}  // namespace

}  // namespace cs
