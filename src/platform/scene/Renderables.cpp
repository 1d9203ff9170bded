/*
 * Describes the mesh, camera, light and character components, each through a static built on the
 * first call, and picks the world's main camera as cameras activate.
 */
#include "platform/scene/Renderables.hpp"

#include "platform/scene/GameObject.hpp"
#include "platform/scene/World.hpp"

namespace cs {

const ComponentType& MeshRenderer::StaticType() {
    // Ref remembers a checked type by its address, so every call has to return this same object.
    static const ComponentType type = DescribeComponent<MeshRenderer>(
        "MeshRenderer",
        {Field<&MeshRenderer::shape>("shape"), Field<&MeshRenderer::size>("size"),
         Field<&MeshRenderer::center>("center"), Field<&MeshRenderer::cornerRadius>("cornerRadius"),
         Field<&MeshRenderer::color>("color"), Field<&MeshRenderer::material>("material"),
         Field<&MeshRenderer::castShadows>("castShadows")});
    return type;
}

const ComponentType& Camera::StaticType() {
    static const ComponentType type = DescribeComponent<Camera>(
        "Camera",
        {Field<&Camera::fieldOfView>("fieldOfView"), Field<&Camera::nearPlane>("nearPlane"),
         Field<&Camera::farPlane>("farPlane"), Field<&Camera::background>("background")});
    return type;
}

// A tagged camera takes the place even from another, so of two tagged ones the last to activate
// wins. An untagged one only fills an empty place, and a tagged one activated later replaces it.
void Camera::OnActivate() {
    World& w = GetWorld();
    if (Object().CompareTag("MainCamera") || !w.MainCamera()) w.SetMainCamera(&Object());
}

const ComponentType& Light::StaticType() {
    static const ComponentType type = DescribeComponent<Light>(
        "Light", {Field<&Light::color>("color"), Field<&Light::intensity>("intensity"),
                  Field<&Light::ambient>("ambient"), Field<&Light::shadows>("shadows")});
    return type;
}

// World::Instantiate redirects only object and component references, and none of these fields is
// one, so it leaves a copied body's looks as the clone made them.
const ComponentType& CharacterBody::StaticType() {
    static const ComponentType type = DescribeComponent<CharacterBody>(
        "CharacterBody",
        {Field<&CharacterBody::skinColor>("skinColor"),
         Field<&CharacterBody::hairColor>("hairColor"),
         Field<&CharacterBody::shirtColor>("shirtColor"),
         Field<&CharacterBody::trouserColor>("trouserColor"),
         Field<&CharacterBody::shoeColor>("shoeColor"), Field<&CharacterBody::height>("height"),
         Field<&CharacterBody::build>("build"), Field<&CharacterBody::hairStyle>("hairStyle")});
    return type;
}

}  // namespace cs
