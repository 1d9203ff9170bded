#include "platform/scene/Renderables.hpp"

#include "platform/scene/GameObject.hpp"
#include "platform/scene/World.hpp"

namespace cs {

const ComponentType& MeshRenderer::StaticType() {
    static const ComponentType type = DescribeComponent<MeshRenderer>(
        "MeshRenderer",
        {Field<&MeshRenderer::shape>("shape"), Field<&MeshRenderer::size>("size"),
         Field<&MeshRenderer::color>("color"), Field<&MeshRenderer::material>("material"),
         Field<&MeshRenderer::castShadows>("castShadows")});
    return type;
}

const ComponentType& Camera::StaticType() {
    static const ComponentType type = DescribeComponent<Camera>(
        "Camera", {Field<&Camera::fieldOfView>("fieldOfView"), Field<&Camera::nearPlane>("nearPlane"),
                   Field<&Camera::farPlane>("farPlane"), Field<&Camera::background>("background")});
    return type;
}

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

namespace {
const TypeRegistration meshReg{MeshRenderer::StaticType()};
const TypeRegistration cameraReg{Camera::StaticType()};
const TypeRegistration lightReg{Light::StaticType()};
}  // namespace

}  // namespace cs
