#include "platform/PlatformTypes.hpp"

#include "platform/anim/Animator.hpp"
#include "platform/fx/FollowCamera.hpp"
#include "platform/fx/ParticleEffect.hpp"
#include "platform/fx/PathFollower.hpp"
#include "platform/fx/Polyline.hpp"
#include "platform/nav/NavAgent.hpp"
#include "platform/physics/CharacterMover.hpp"
#include "platform/physics/Collider.hpp"
#include "platform/scene/ComponentType.hpp"
#include "platform/scene/PlayerCharacter.hpp"
#include "platform/scene/Renderables.hpp"
#include "platform/ui/PointerBlocker.hpp"
#include "platform/ui/SafeAreaRect.hpp"
#include "platform/ui/ScreenAnchor.hpp"
#include "platform/ui/UiElements.hpp"

namespace cs {

// Every type of this folder, one line each. A new component adds its line here (and nowhere
// else): types are registered by this explicit call, never by static initialisers, so a
// folder's library links like any other and a missing line shows up as an unknown type.
void RegisterPlatformTypes() {
    TypeRegistry::Register(Animator::StaticType());
    TypeRegistry::Register(FollowCamera::StaticType());
    TypeRegistry::Register(ParticleEffect::StaticType());
    TypeRegistry::Register(PathFollower::StaticType());
    TypeRegistry::Register(Polyline::StaticType());
    TypeRegistry::Register(NavAgent::StaticType());
    TypeRegistry::Register(NavSurface::StaticType());
    TypeRegistry::Register(CharacterMover::StaticType());
    TypeRegistry::Register(Collider::StaticType());
    TypeRegistry::Register(BoxCollider::StaticType());
    TypeRegistry::Register(SphereCollider::StaticType());
    TypeRegistry::Register(CapsuleCollider::StaticType());
    TypeRegistry::Register(RigidBody::StaticType());
    TypeRegistry::Register(MeshRenderer::StaticType());
    TypeRegistry::Register(Camera::StaticType());
    TypeRegistry::Register(Light::StaticType());
    TypeRegistry::Register(CharacterBody::StaticType());
    TypeRegistry::Register(Canvas::StaticType());
    TypeRegistry::Register(RectTransform::StaticType());
    TypeRegistry::Register(TextLabel::StaticType());
    TypeRegistry::Register(Image::StaticType());
    TypeRegistry::Register(Button::StaticType());
    TypeRegistry::Register(FadingGroup::StaticType());
    TypeRegistry::Register(Slider::StaticType());
    TypeRegistry::Register(Dropdown::StaticType());
    TypeRegistry::Register(ScreenAnchor::StaticType());
    TypeRegistry::Register(SafeAreaRect::StaticType());
    TypeRegistry::Register(PointerBlocker::StaticType());
    TypeRegistry::Register(PlayerCharacter::StaticType());
}

}  // namespace cs
