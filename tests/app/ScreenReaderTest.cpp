// The autoplayer knows where things are only from the screen: through the camera's projection.
#include <gtest/gtest.h>

#include <numbers>

#include <glm/geometric.hpp>

#include "bot/ScreenReader.hpp"
#include "platform/scene/Renderables.hpp"
#include "support/SceneBuilder.hpp"

namespace cs::test {
namespace {

constexpr glm::vec2 kScreen{540.0f, 960.0f};

struct ScreenRig {
    SceneBuilder s;
    GameObject& cameraObject =
        s.Object("Camera").Tag("MainCamera").At({0, 15, -15.5f}).Euler({55, 0, 0});
    Camera& camera = s.Add<Camera>(cameraObject, [](Camera& c) { c.fieldOfView = 58.0f; });
    GameObject& couch = s.Object("Couch").At({2.0f, 0.0f, 1.5f});
    GameObject& coin = s.Object("Coin").At({-1.0f, 0.4f, -2.0f});
    GameObject& farAway = s.Object("Far").At({40.0f, 0.0f, 1.5f});
    ScreenReader screen;

    void Look() { screen.Look(s.world(), kScreen); }
};

TEST(ScreenReader, ReadsWhatIsOnTheScreenBackToWhereItStandsAndNothingOffIt) {
    ScreenRig r;
    r.s.Start();
    r.Look();
    const std::optional<glm::vec3> couch = r.screen.Seen(r.couch);
    ASSERT_TRUE(couch.has_value());
    EXPECT_LT(glm::distance(*couch, r.couch.Position()), 0.01f);
    // A thing above the floor is placed where it stands, not where its top points.
    const std::optional<glm::vec3> coin = r.screen.Seen(r.coin);
    ASSERT_TRUE(coin.has_value());
    EXPECT_LT(glm::distance(*coin, glm::vec3(-1.0f, 0.0f, -2.0f)), 0.01f);
    EXPECT_FALSE(r.screen.Seen(r.farAway)) << "off the screen's right edge";
    EXPECT_FALSE(r.screen.Known(r.farAway)) << "never seen, so not known";
    EXPECT_FALSE(r.screen.Pixel({0.0f, 0.0f, -40.0f})) << "behind the camera";
}

TEST(ScreenReader, RemembersWhereThingsWereSeenOnceTheCameraLooksAway) {
    ScreenRig r;
    r.s.Start();
    r.Look();
    ASSERT_TRUE(r.screen.Known(r.couch));
    EXPECT_NEAR(r.screen.Heading(), 0.0f, 1e-4f);

    // The camera turns round to look south: the couch leaves the screen.
    r.cameraObject.SetEuler({55, 180, 0});
    r.Look();
    EXPECT_NEAR(std::abs(r.screen.Heading()), std::numbers::pi_v<float>, 1e-3f);
    EXPECT_FALSE(r.screen.Seen(r.couch));
    const std::optional<glm::vec3> couch = r.screen.Known(r.couch);
    ASSERT_TRUE(couch.has_value()) << "remembered";
    EXPECT_LT(glm::distance(*couch, r.couch.Position()), 0.01f);
}

}  // namespace
}  // namespace cs::test
