/*
 * Drives scene changes through the world, with the content library serving them from its folder.
 * Each request is followed by one step before its result is checked. A refused path is reported in
 * the log.
 */
#include <gtest/gtest.h>

#include "ContentFixture.hpp"
#include "platform/services/Log.hpp"

namespace cs::test {
namespace {

TEST(SceneLoads, TheLibraryLoadsTheNamedSceneFromItsFolderAndRefusesOthers) {
    ContentFixture c;
    c.Write("a.scene.json", R"({ "objects": [ { "name": "A" } ] })");
    c.Write("levels/b.scene.json", R"({ "objects": [ { "name": "B" } ] })");
    c.library().ServeSceneLoads();
    ASSERT_EQ(c.LoadSceneText(R"({ "objects": [ { "name": "Lobby" } ] })"), "");
    c.world().Start();

    c.world().LoadScene("levels/b.scene.json");
    // The test looks only after a frame. By then the lobby is gone and B is live without a second
    // Start().
    c.world().Step(1.0f / 60.0f);
    EXPECT_FALSE(c.world().FindByPath("Lobby"));
    ASSERT_TRUE(c.world().FindByPath("B"));
    EXPECT_TRUE(c.world().FindByPath("B")->IsLive());

    const struct {
        const char* scene;
        const char* message;
    } refused[] = {
        {"../a.scene.json",
         "Loading scene \"../a.scene.json\": expected a scene file inside content/, found a path "
         "leaving content/"},
        {"/etc/passwd",
         "Loading scene \"/etc/passwd\": expected a scene file inside content/, found an "
         "absolute path"},
        {"nope.scene.json",
         "Loading scene \"nope.scene.json\": expected a scene file inside content/, found "
         "\"nope.scene.json\" and content/nope.scene.json does not exist"},
    };
    for (const auto& r : refused) {
        c.world().LoadScene(r.scene);
        c.world().Step(1.0f / 60.0f);
        // The newest log entry is compared whole, so rewording the message breaks this test.
        EXPECT_EQ(Log::Recent().back().message, r.message);
    }
    // A valid request still works after three refusals.
    c.world().LoadScene("a.scene.json");
    c.world().Step(1.0f / 60.0f);
    EXPECT_TRUE(c.world().FindByPath("A"));
}

}  // namespace
}  // namespace cs::test
