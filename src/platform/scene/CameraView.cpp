/*
 * Turns a camera pose into matrices and converts between world points and pixels. FromPose does
 * the building; FromWorld feeds it the main camera or a fixed fallback. The conversions read only
 * the stored fields, so pose, field of view, viewport and matrices must change together. Pixel y
 * grows upward from the bottom edge.
 */
#include "platform/scene/CameraView.hpp"

#include <cmath>

#include <glm/common.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include "platform/scene/GameObject.hpp"
#include "platform/scene/Renderables.hpp"
#include "platform/scene/World.hpp"

namespace cs {

CameraView CameraView::FromPose(glm::vec3 position, glm::quat rotation, glm::vec2 viewport,
                                float fieldOfView, float nearPlane, float farPlane) {
    CameraView v;
    v.position = position;
    v.forward = glm::normalize(rotation * glm::vec3(0, 0, 1));
    v.up = glm::normalize(rotation * glm::vec3(0, 1, 0));
    v.right = glm::normalize(rotation * glm::vec3(1, 0, 0));
    // At least one pixel each way, so the aspect ratio never divides by zero.
    v.viewport = glm::max(viewport, glm::vec2(1.0f));
    v.fieldOfView = fieldOfView;
    v.nearPlane = nearPlane;
    v.farPlane = farPlane;
    // Rows: right, up, -forward, so +x maps to screen right while the camera looks along +z.
    glm::mat4 view(1.0f);
    for (int i = 0; i < 3; ++i) {
        view[i][0] = v.right[i];
        view[i][1] = v.up[i];
        view[i][2] = -v.forward[i];
    }
    // Moves the camera to the origin. With the camera at (0, 0, -5) looking along +z, the world
    // origin gets view z = -5, in front of it.
    view[3][0] = -glm::dot(v.right, position);
    view[3][1] = -glm::dot(v.up, position);
    view[3][2] = glm::dot(v.forward, position);
    v.view = view;
    v.projection = glm::perspective(glm::radians(fieldOfView), v.viewport.x / v.viewport.y,
                                    nearPlane, farPlane);
    v.viewProjection = v.projection * v.view;
    return v;
}

CameraView CameraView::FromWorld(const World& world, glm::vec2 viewport) {
    GameObject* cam = world.MainCamera();
    const Camera* c = cam ? cam->Get<Camera>() : nullptr;
    if (!c || !cam->ActiveInHierarchy() || !c->Enabled()) {
        const glm::vec3 eye(0.0f, 11.0f, -8.0f);
        const glm::vec3 dir = glm::normalize(-eye);
        // A positive turn about +x tips +z downward; this eye gives about 54 degrees, aimed at the
        // world origin.
        const float pitch = std::asin(-dir.y);
        return FromPose(eye, glm::angleAxis(pitch, glm::vec3(1, 0, 0)), viewport);
    }
    CameraView v = FromPose(cam->Position(), cam->Rotation(), viewport, c->fieldOfView,
                            c->nearPlane, c->farPlane);
    v.background = c->background;
    return v;
}

glm::vec3 CameraView::WorldToScreen(glm::vec3 world) const {
    const glm::vec4 clip = viewProjection * glm::vec4(world, 1.0f);
    // At or behind the camera plane the divide would blow up or mirror the point; z = -1 marks
    // that result.
    if (clip.w <= 1e-6f) return {0.0f, 0.0f, -1.0f};
    const glm::vec3 ndc = glm::vec3(clip) / clip.w;
    return {(ndc.x * 0.5f + 0.5f) * viewport.x, (ndc.y * 0.5f + 0.5f) * viewport.y,
            ndc.z * 0.5f + 0.5f};
}

void CameraView::ScreenRay(glm::vec2 pixel, glm::vec3& origin, glm::vec3& direction) const {
    const glm::vec2 ndc = pixel / viewport * 2.0f - 1.0f;
    const float tanHalf = std::tan(glm::radians(fieldOfView) * 0.5f);
    const float aspect = viewport.x / viewport.y;
    direction =
        glm::normalize(forward + right * (ndc.x * tanHalf * aspect) + up * (ndc.y * tanHalf));
    // Dividing by the cosine puts the start on the near plane, not on a sphere: at 60 degrees off
    // axis the offset doubles.
    origin = position + direction * (nearPlane / glm::dot(direction, forward));
}

float CameraView::MetresPerPixel(float distance) const {
    // Visible height at that depth over the pixel rows: 90 degrees, distance 10 and 1000 rows give
    // 0.02.
    return 2.0f * distance * std::tan(glm::radians(fieldOfView) * 0.5f) / viewport.y;
}

}  // namespace cs
