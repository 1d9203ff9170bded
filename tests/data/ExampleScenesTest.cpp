// The example scenes under content/examples/ show one runtime feature each; these load them.
#include <gtest/gtest.h>

#include "data/ContentLibrary.hpp"
#include "platform/nav/NavAgent.hpp"
#include "platform/physics/CharacterMover.hpp"
#include "platform/scene/GameObject.hpp"
#include "support/CountingComponent.hpp"
#include "support/SceneBuilder.hpp"

namespace cs::test {
namespace {

struct ExampleScene {
    SceneBuilder s;
    ContentLibrary content{s.world(), COUCHSIDE_SOURCE_DIR "/content"};
    explicit ExampleScene(const char* file) {
        const LoadResult r = content.LoadScene(file);
        EXPECT_TRUE(r) << r.error;
        s.Start();
    }
    GameObject& Find(std::string_view path) { return *s.world().FindByPath(path); }
};

TEST(ExampleScenes, TriggersReportTheWalkerAndTheWallStopsIt) {
    ExampleScene e("examples/triggers.scene.json");
    GameObject& walker = e.Find("Walker");
    CountingComponent& zone = e.s.Add<CountingComponent>(e.Find("Zone"));
    CharacterMover& mover = *walker.Get<CharacterMover>();
    for (int i = 0; i < 60; ++i) {  // east into the wall at x = 2
        mover.SimpleMove({4, 0, 0});
        e.s.Frames(1);
    }
    EXPECT_LT(walker.Position().x, 2.0f - 0.2f - 0.3f);
    EXPECT_GT(walker.Position().x, 1.0f);
    for (int i = 0; i < 120; ++i) {  // 2 s north at 4 m/s: into the zone and out again
        mover.SimpleMove({0, 0, 4});
        e.s.Frames(1);
    }
    EXPECT_EQ(zone.Count("OnTriggerEnter:Walker"), 1);
    EXPECT_EQ(zone.Count("OnTriggerLeave:Walker"), 1);
    EXPECT_NEAR(walker.Position().y, 0.0f, 0.05f);
}

TEST(ExampleScenes, AnAgentWalksAroundTheWallToTheGoal) {
    ExampleScene e("examples/navigation.scene.json");
    NavAgent& agent = *e.Find("Walker").Get<NavAgent>();
    ASSERT_TRUE(agent.SetDestination(e.Find("Goal").Position()));
    float closestToWallCentre = 100.0f;
    for (int i = 0; i < 60 * 10 && agent.HasPath(); ++i) {
        e.s.Frames(1);
        const glm::vec3 p = agent.Object().Position();
        if (std::abs(p.z) < 0.2f)
            closestToWallCentre = std::min(closestToWallCentre, std::abs(p.x));
    }
    EXPECT_FALSE(agent.HasPath());
    EXPECT_LT(glm::distance(agent.Object().Position(), e.Find("Goal").Position()), 0.5f);
    EXPECT_GT(closestToWallCentre, 4.0f);  // it went round the end of the wall, not through it
}

}  // namespace
}  // namespace cs::test
