#include <gtest/gtest.h>

#include "platform/services/Log.hpp"
#include "support/CountingComponent.hpp"
#include "support/SceneBuilder.hpp"

namespace cs::test {
namespace {

// A lobby with a screen kept across loads, and a loader that builds a "Level" scene by hand.
struct TwoScenes : ::testing::Test {
    SceneBuilder s;
    std::shared_ptr<std::vector<std::string>> log = std::make_shared<std::vector<std::string>>();
    GameObject& screen = s.Object("Screen");
    GameObject& panel = s.Object("Panel", &screen);
    GameObject& lobby = s.Object("Lobby");
    GameObject& spawn = s.TemplateObject("Spawn");
    ObjectId spawnId = spawn.Id();
    std::vector<std::string> asked;

    CountingComponent& Counter(GameObject& o, const std::string& label) {
        return s.Add<CountingComponent>(o, [&](CountingComponent& c) {
            c.label = label;
            c.log = log;
        });
    }
    void SetUp() override {
        Counter(panel, "panel");
        Counter(lobby, "lobby");
        s.world().SetSceneLoader([this](const std::string& scene) -> std::string {
            asked.push_back(scene);
            if (scene != "level") return "no such scene";
            Counter(s.world().CreateObject("Level"), "level");
            return {};
        });
        s.Start();
        s.Frames(1);
        log->clear();
    }
    std::size_t Count(std::string_view entry) const {
        return static_cast<std::size_t>(std::count(log->begin(), log->end(), entry));
    }
};

TEST_F(TwoScenes, TheLoadHappensAtTheFrameEndAndKeepsOnlyWhatWasKept) {
    s.world().KeepAcrossLoads(panel);  // a child keeps its whole tree
    EXPECT_TRUE(s.world().IsKeptAcrossLoads(screen));
    s.world().LoadScene("level");
    EXPECT_TRUE(s.world().FindByPath("Lobby"));  // nothing changes inside the frame
    s.Frames(1);

    EXPECT_EQ(asked, std::vector<std::string>{"level"});
    EXPECT_FALSE(s.world().FindByPath("Lobby"));
    ASSERT_TRUE(s.world().FindByPath("Screen/Panel"));
    ASSERT_TRUE(s.world().FindByPath("Level"));
    EXPECT_EQ(s.world().Get(spawnId), &spawn);  // templates stay with their library
    EXPECT_TRUE(s.world().PendingScene().empty());

    // The kept screen runs on without a second creation; the new scene is created, activated
    // and gets its first frame in the next frame.
    EXPECT_EQ(Count("lobby:OnDeactivate"), 1u);
    EXPECT_EQ(Count("level:OnCreate"), 1u);
    EXPECT_EQ(Count("level:OnActivate"), 1u);
    EXPECT_EQ(Count("level:OnFirstFrame"), 0u);
    s.Frames(1);
    EXPECT_EQ(Count("level:OnFirstFrame"), 1u);
    EXPECT_EQ(Count("panel:OnCreate"), 0u);
    EXPECT_EQ(Count("panel:OnFrame"), 2u);

    // Kept through a second load as well.
    s.world().LoadScene("level");
    s.Frames(1);
    EXPECT_TRUE(s.world().FindByPath("Screen/Panel"));
    EXPECT_EQ(Count("level:OnCreate"), 2u);
    EXPECT_EQ(Count("level:OnDeactivate"), 1u);
}

TEST_F(TwoScenes, AFailedLoadIsLoggedAndLeavesTheKeptObjects) {
    s.world().KeepAcrossLoads(screen);
    const std::size_t errors = Log::CountAtLeast(LogLevel::Error);
    s.world().LoadScene("missing");
    s.Frames(1);
    EXPECT_EQ(Log::CountAtLeast(LogLevel::Error), errors + 1);
    EXPECT_EQ(Log::Recent().back().message, "Loading scene \"missing\": no such scene");
    EXPECT_TRUE(s.world().FindByPath("Screen"));
    EXPECT_FALSE(s.world().FindByPath("Lobby"));
}

TEST_F(TwoScenes, TheLastRequestOfAFrameWins) {
    s.world().LoadScene("missing");
    s.world().LoadScene("level");
    s.Frames(1);
    EXPECT_EQ(asked, std::vector<std::string>{"level"});
}

}  // namespace
}  // namespace cs::test
