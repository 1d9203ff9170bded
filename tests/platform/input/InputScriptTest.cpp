#include <fstream>

#include <gtest/gtest.h>

#include "platform/input/InputScript.hpp"
#include "support/CountingComponent.hpp"
#include "support/SceneBuilder.hpp"

namespace cs::test {
namespace {

/// What a component saw of the pointer and the space key in each frame.
struct InputRecorder : Component {
    static const ComponentType& StaticType() {
        static const ComponentType t = DescribeComponent<InputRecorder>("InputRecorder", {});
        return t;
    }
    const ComponentType& Type() const override { return StaticType(); }

    struct Seen {
        bool down, held, up;
        glm::vec2 position;
        bool spaceDown, spaceHeld;
    };
    std::vector<Seen> frames;  // frames[0] is the first frame

    void OnFrame() override {
        const Input& in = GetWorld().Service<Input>();
        frames.push_back({in.PointerDown(), in.PointerHeld(), in.PointerUp(), in.PointerPosition(),
                          in.KeyDown(Key::Space), in.KeyHeld(Key::Space)});
    }
};

/// An event time inside frame `n` (1-based) at 60 frames a second.
std::string In(int n) {
    return std::to_string((n - 0.5) / 60.0);
}

InputScript ParseOk(const std::string& json) {
    std::string error;
    auto script = InputScript::Parse(json, error);
    EXPECT_TRUE(script) << error;
    return script ? *script : InputScript{};
}

TEST(InputScriptTest, ReplayGivesEachEdgeInItsFrameOnly) {
    // Listed out of order: the script sorts by time.
    InputScript script = ParseOk(R"({"screen": [720, 1280], "events": [
        {"t": )" + In(9) + R"(, "pointer": "up"},
        {"t": )" + In(3) + R"(, "pointer": "down", "x": 10, "y": 20},
        {"t": )" + In(6) + R"(, "pointer": "move", "x": 30, "y": 40},
        {"t": )" + In(12) + R"(, "key": "Space"},
        {"t": )" + In(15) + R"(, "pointer": "down", "x": 5, "y": 6},
        {"t": )" + In(15) + R"(, "pointer": "up"}]})");
    SceneBuilder s;
    auto& rec = s.Add<InputRecorder>(s.Object("Recorder"));
    s.input().SetSource(&script);
    s.Start();
    s.Frames(17);
    ASSERT_EQ(rec.frames.size(), 17u);
    EXPECT_EQ(s.input().ScreenSize(), glm::vec2(720, 1280));
    EXPECT_TRUE(script.Finished());

    auto at = [&](int n) { return rec.frames[n - 1]; };
    for (int n = 1; n <= 17; ++n) {
        SCOPED_TRACE("frame " + std::to_string(n));
        const bool tap = n == 15;  // down and up between two frames
        EXPECT_EQ(at(n).down, n == 3 || tap);
        EXPECT_EQ(at(n).held, (n >= 3 && n < 9) || tap);
        EXPECT_EQ(at(n).up, n == 9 || tap);
        EXPECT_EQ(at(n).spaceDown, n == 12);
        EXPECT_EQ(at(n).spaceHeld, n == 12);
    }
    EXPECT_EQ(at(3).position, glm::vec2(10, 20));
    EXPECT_EQ(at(5).position, glm::vec2(10, 20));
    EXPECT_EQ(at(6).position, glm::vec2(30, 40));
    EXPECT_EQ(at(9).position, glm::vec2(30, 40));  // up keeps the last position
    EXPECT_EQ(at(15).position, glm::vec2(5, 6));
}

TEST(InputScriptTest, AppEventsPauseResumeAndQuit) {
    InputScript script = ParseOk(R"({"events": [
        {"t": )" + In(2) + R"(, "app": "pause"},
        {"t": )" + In(4) + R"(, "app": "resume"},
        {"t": )" + In(6) + R"(, "app": "quit"}]})");
    SceneBuilder s;
    auto& counter = s.Add<CountingComponent>(s.Object("Counter"));
    s.input().SetSource(&script);
    s.Start();
    s.Frames(1);
    EXPECT_EQ(counter.Count("OnPause"), 0);
    s.Frames(2);
    EXPECT_EQ(counter.Count("OnPause"), 1);
    EXPECT_EQ(counter.Count("OnResume"), 0);
    s.Frames(2);
    EXPECT_EQ(counter.Count("OnResume"), 1);
    EXPECT_FALSE(s.world().QuitRequested());
    s.Frames(1);
    EXPECT_TRUE(s.world().QuitRequested());
}

TEST(InputScriptTest, ErrorsNameTheJsonPathOfTheFault) {
    struct Case {
        const char* json;
        std::vector<std::string> expected;  // each must appear in the message
    };
    const std::vector<Case> cases = {
        {"[1, 2]", {"not a JSON object"}},
        {"{\"events\": ", {"not a JSON object"}},
        {R"({"screen": [540], "events": []})", {"/screen"}},
        {R"({"events": {}})", {"/events", "array"}},
        {R"({"events": [{"t": 0, "key": "A"}, {"key": "A"}]})", {"/events/1", "\"t\""}},
        {R"({"events": [{"t": 0, "pointer": "press", "x": 1, "y": 1}]})",
         {"/events/0/pointer", "press"}},
        {R"({"events": [{"t": 0, "pointer": "down", "x": 1}]})", {"/events/0", "\"y\""}},
        {R"({"events": [{"t": 0, "key": "Banana"}]})", {"/events/0/key", "Banana"}},
        {R"({"events": [{"t": 0, "app": "sleep"}]})", {"/events/0/app", "sleep"}},
        {R"({"events": [{"t": 0, "x": 1}]})", {"/events/0", "\"pointer\", \"key\" or \"app\""}},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(InputScript::Parse(c.json, error)) << c.json;
        for (const std::string& part : c.expected)
            EXPECT_NE(error.find(part), std::string::npos) << c.json << " gave: " << error;
    }
}

TEST(InputScriptTest, LoadNamesTheFileInItsErrors) {
    const auto missing = std::filesystem::temp_directory_path() / "cs-no-such-script.json";
    std::string error;
    EXPECT_FALSE(InputScript::Load(missing, error));
    EXPECT_NE(error.find(missing.string()), std::string::npos) << error;

    const auto bad = std::filesystem::temp_directory_path() / "cs-bad-script.json";
    std::ofstream(bad) << R"({"events": [{"t": 0, "key": "Banana"}]})";
    EXPECT_FALSE(InputScript::Load(bad, error));
    EXPECT_NE(error.find(bad.string()), std::string::npos) << error;
    EXPECT_NE(error.find("/events/0/key"), std::string::npos) << error;
    std::filesystem::remove(bad);
}

}  // namespace
}  // namespace cs::test
