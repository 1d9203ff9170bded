#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include "platform/scene/GameObject.hpp"
#include "platform/scene/Renderables.hpp"
#include "platform/scene/CameraView.hpp"
#include "support/SceneBuilder.hpp"

namespace cs::test {
namespace {

constexpr glm::vec2 kScreen{540, 960};

struct HeadingCase {
    float yaw;            // camera heading, degrees
    glm::vec3 rightward;  // a world direction that must show to the right of the centre
    glm::vec3 upward;     // and one that must show higher up
};

// The plan is drawn with +x to the east on the right and +z north up the screen when the
// heading is 0; turning the camera turns what is right and up with it.
TEST(CameraView, WorldDirectionsLandOnTheScreenSidesTheHeadingGives) {
    const HeadingCase cases[] = {
        {0, {1, 0, 0}, {0, 0, 1}},
        {90, {0, 0, -1}, {1, 0, 0}},
        {180, {-1, 0, 0}, {0, 0, -1}},
        {-90, {0, 0, 1}, {-1, 0, 0}},
    };
    for (const HeadingCase& c : cases) {
        SCOPED_TRACE(c.yaw);
        const glm::quat q = QuatFromEuler({54, c.yaw, 0});
        const glm::vec3 target(2, 0, 3);
        const glm::vec3 eye = target - q * glm::vec3(0, 0, 1) * 13.6f;
        const CameraView v = CameraView::FromPose(eye, q, kScreen);
        const glm::vec3 centre = v.WorldToScreen(target);
        EXPECT_NEAR(centre.x, kScreen.x / 2, 0.5f);
        EXPECT_NEAR(centre.y, kScreen.y / 2, 0.5f);
        const glm::vec3 r = v.WorldToScreen(target + c.rightward);
        const glm::vec3 u = v.WorldToScreen(target + c.upward);
        EXPECT_GT(r.x, centre.x + 20);
        EXPECT_NEAR(r.y, centre.y, 2.0f);
        EXPECT_GT(u.y, centre.y + 20);
        EXPECT_NEAR(u.x, centre.x, 2.0f);
    }
}

TEST(CameraView, ScreenRayPassesThroughTheProjectedPoint) {
    const CameraView v =
        CameraView::FromPose({1, 9, -7}, QuatFromEuler({50, 20, 0}), kScreen, 40.0f);
    for (const glm::vec3 p : {glm::vec3(0), glm::vec3(3, 1, 2), glm::vec3(-2, 0.5f, 4)}) {
        const glm::vec3 s = v.WorldToScreen(p);
        ASSERT_GT(s.z, 0.0f);
        ASSERT_LT(s.z, 1.0f);
        glm::vec3 origin, dir;
        v.ScreenRay(glm::vec2(s), origin, dir);
        const glm::vec3 toP = p - origin;
        EXPECT_LT(glm::length(toP - dir * glm::dot(toP, dir)), 1e-3f);
    }
}

TEST(CameraView, UsesTheMainCameraAndFallsBackToThePlanPose) {
    SceneBuilder s;
    const CameraView none = CameraView::FromWorld(s.world(), kScreen);
    EXPECT_NEAR(none.WorldToScreen({0, 0, 0}).x, kScreen.x / 2, 0.5f);
    EXPECT_NEAR(none.position.y, 11.0f, 1e-4f);
    EXPECT_NEAR(none.position.z, -8.0f, 1e-4f);

    GameObject& rig = s.Object("Rig").At({0, 0, -5});
    GameObject& cam =
        s.Object("MainCamera", &rig).Tag("MainCamera").At({0, 11, -8}).Euler({54, 0, 0});
    s.Add<Camera>(cam, [](Camera& c) {
        c.fieldOfView = 60;
        c.background = {1, 0, 0, 1};
    });
    s.Start();
    const CameraView v = CameraView::FromWorld(s.world(), kScreen);
    EXPECT_NEAR(v.position.z, -13.0f, 1e-4f);  // the rig's offset counts
    EXPECT_FLOAT_EQ(v.fieldOfView, 60.0f);
    EXPECT_EQ(v.background, glm::vec4(1, 0, 0, 1));
    cam.SetActive(false);
    EXPECT_NEAR(CameraView::FromWorld(s.world(), kScreen).position.z, -8.0f, 1e-4f);
}

}  // namespace
}  // namespace cs::test
