/*
 * Replays JSON input scripts through a scene's Input and checks what components see in each frame,
 * then checks the messages for scripts that are refused. A replay test parses its script with
 * ParseOk, hands its address to SetSource, starts the scene and runs a counted number of frames.
 * The script is declared before the scene builder, so it outlives the scene that reads it. Event
 * times come from In, which ties each event to one frame.
 */
#include <fstream>

#include <gtest/gtest.h>

#include "platform/input/InputScript.hpp"
#include "support/CountingComponent.hpp"
#include "support/SceneBuilder.hpp"

namespace cs::test {
namespace {

/// What a component saw of the pointer and the space key in each frame.
struct InputRecorder : Component {
    // The function's static is built once, on the first call, and Type returns the same object, so
    // type and instance agree.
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

    // Samples the input once a frame, so an edge that lasted two frames would show up in two
    // entries.
    void OnFrame() override {
        const Input& in = GetWorld().Service<Input>();
        frames.push_back({in.PointerDown(), in.PointerHeld(), in.PointerUp(), in.PointerPosition(),
                          in.KeyDown(Key::Space), in.KeyHeld(Key::Space)});
    }
};

/// An event time inside frame `n` (1-based) at 60 frames a second.
std::string In(int n) {
    // Aims at the middle of the frame, as far as possible from both edges, so rounding to the six
    // decimals of to_string cannot push an event into a neighbour. In(3) is 2.5 / 60 = 0.041667 s,
    // between 2 / 60 and 3 / 60.
    return std::to_string((n - 0.5) / 60.0);
}

// A parse failure marks the test as failed with the parser's message but does not stop it: the
// test goes on with an empty script.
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
    // Runs two frames past the last event, which shows that the tap in frame 15 leaves nothing
    // held.
    s.Frames(17);
    // Has to stop the test on a mismatch, because the lookups below index up to frames[16].
    ASSERT_EQ(rec.frames.size(), 17u);
    EXPECT_EQ(s.input().ScreenSize(), glm::vec2(720, 1280));
    EXPECT_TRUE(script.Finished());

    // Turns the 1-based frame numbers used by In into indexes: frame 3 is frames[2].
    auto at = [&](int n) { return rec.frames[n - 1]; };
    for (int n = 1; n <= 17; ++n) {
        SCOPED_TRACE("frame " + std::to_string(n));
        // Both events carry the same time, so sorting must leave them in their listed order: with
        // the up first, the pointer would still be held in frames 16 and 17.
        const bool tap = n == 15;  // down and up between two frames
        EXPECT_EQ(at(n).down, n == 3 || tap);
        // An ordinary release is no longer held in the frame that reports it, so 9 is left out; a
        // tap counts as held in its single frame.
        EXPECT_EQ(at(n).held, (n >= 3 && n < 9) || tap);
        EXPECT_EQ(at(n).up, n == 9 || tap);
        EXPECT_EQ(at(n).spaceDown, n == 12);
        // A key event is a whole tap: the script has no release for Space, yet it is held in frame
        // 12 alone.
        EXPECT_EQ(at(n).spaceHeld, n == 12);
    }
    EXPECT_EQ(at(3).position, glm::vec2(10, 20));
    // Nothing happens in frames 4 and 5, so the position of the press stands until the move in
    // frame 6.
    EXPECT_EQ(at(5).position, glm::vec2(10, 20));
    EXPECT_EQ(at(6).position, glm::vec2(30, 40));
    EXPECT_EQ(at(9).position, glm::vec2(30, 40));  // up keeps the last position
    EXPECT_EQ(at(15).position, glm::vec2(5, 6));
}

// Replayed in a window of another shape, the script keeps the window's size and its pointer is
// scaled onto it about the middle, alike in both directions, so a drag keeps its direction.
TEST(InputScriptTest, OnAWindowOfAnotherShapeTheWindowStaysAndDragsKeepTheirDirection) {
    InputScript script = ParseOk(R"({"screen": [540, 960], "events": [
        {"t": )" + In(2) + R"(, "pointer": "down", "x": 270, "y": 480},
        {"t": )" + In(3) + R"(, "pointer": "move", "x": 330, "y": 560}]})");
    SceneBuilder s;
    auto& rec = s.Add<InputRecorder>(s.Object("Recorder"));
    // With a display size set, the script's own screen only serves to scale its positions. In the
    // replay test above none is set, and ScreenSize reports the script's 720 by 1280.
    s.input().SetDisplaySize({480, 1040});
    s.input().SetSource(&script);
    s.Start();
    s.Frames(3);
    EXPECT_EQ(s.input().ScreenSize(), glm::vec2(480, 1040));
    ASSERT_EQ(rec.frames.size(), 3u);
    const glm::vec2 press = rec.frames[1].position, drag = rec.frames[2].position - press;
    // The press is at the middle of the script's screen, (270, 480) of 540 by 960, so it must land
    // on the middle of the window, (240, 520) of 480 by 1040.
    EXPECT_NEAR(press.x, 240.0f, 1e-3f);
    EXPECT_NEAR(press.y, 520.0f, 1e-3f);
    // 480 / 540 across is the tighter fit; the drag (60, 80) keeps its 3 : 4.
    EXPECT_NEAR(drag.x, 60.0f * 480.0f / 540.0f, 1e-3f);
    // Stretching each direction on its own would use 1040 / 960 here and give about 86.7 instead
    // of 71.1, which would tilt the drag.
    EXPECT_NEAR(drag.y, 80.0f * 480.0f / 540.0f, 1e-3f);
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
    // Runs frames 2 and 3: the pause arrives in the first and must not be reported again in the
    // second.
    s.Frames(2);
    EXPECT_EQ(counter.Count("OnPause"), 1);
    EXPECT_EQ(counter.Count("OnResume"), 0);
    // Runs frames 4 and 5. The script's clock has to go on while the app is paused, or the resume
    // would never be reached.
    s.Frames(2);
    EXPECT_EQ(counter.Count("OnResume"), 1);
    EXPECT_FALSE(s.world().QuitRequested());
    s.Frames(1);
    EXPECT_TRUE(s.world().QuitRequested());
}

TEST(InputScriptTest, EachFaultIsRefusedWithItsPathAndWhatWasFound) {
    // Each pair holds a script and the exact message after the "input script: " prefix, so any
    // change of wording has to be made here too. A fault inside the document starts with the path
    // to the value; one that concerns the whole text has no path. The position 541 is refused
    // although its script names no screen, because 540 by 960 then applies. 1e39 fits a double but
    // not a float, while 1e400 fits neither, and both must be quoted as written.
    const std::pair<const char*, const char*> cases[] = {
        {"[1, 2]", R"(expected an object with "events", found [1,2])"},
        {"{\"events\": ",
         "expected valid JSON, found a parse error at line 1, column 12: syntax error while "
         "parsing value - unexpected end of input; expected '[', '{', or a literal"},
        {"{\n  \"events\": [\n    {\"t\": 0,, \"key\": \"A\"}]}",
         "expected valid JSON, found a parse error at line 3, column 13: syntax error while "
         "parsing object key - unexpected ','; expected string literal"},
        {R"({"events": [{"t": 0, "key": "A", "t": 1}]})",
         R"(/events/0/t: expected each key once in an object, found "t" again)"},
        {R"({"screen": [540], "events": []})",
         "/screen: expected [width, height], each from 1 to 100000 pixels, found [540]"},
        {R"({"screen": [0, 960], "events": []})",
         "/screen: expected [width, height], each from 1 to 100000 pixels, found [0,960]"},
        {R"({"events": {}})", "/events: expected an array of events, found an empty object"},
        {R"({"evnts": []})",
         R"(/evnts: expected a key of an input script (screen and events), found an unknown key "evnts" (did you mean "events"?))"},
        {R"({"events": [{"t": 0, "key": "A"}, {"key": "A"}]})",
         R"(/events/1: expected an object with a number "t", found none)"},
        {R"({"events": [{"t": -1, "key": "A"}]})",
         "/events/0/t: expected a time from 0 to 1e9 seconds, found -1"},
        {R"({"events": [{"t": "soon", "key": "A"}]})",
         R"(/events/0/t: expected a time from 0 to 1e9 seconds, found "soon")"},
        {R"({"events": [{"t": 0, "pointer": "press", "x": 1, "y": 1}]})",
         R"(/events/0/pointer: expected down, move or up, found "press")"},
        {R"({"events": [{"t": 0, "pointer": "down", "x": 1}]})",
         R"(/events/0: expected an object with a number "y", found none)"},
        {R"({"events": [{"t": 0, "pointer": "down", "x": 1e39, "y": 1}]})",
         "/events/0/x: expected a number within the float range (about ±3.4e38), found 1e39"},
        {R"({"events": [{"t": 0, "pointer": "down", "x": 1e400, "y": 1}]})",
         "/events/0/x: expected a number within the float range (about ±3.4e38), found 1e400"},
        {R"({"events": [{"t": 0, "pointer": "move", "x": 541, "y": 1}]})",
         "/events/0/x: expected a position on the screen (x from 0 to 540.0, y from 0 to "
         "960.0), found 541"},
        {R"({"events": [{"t": 0, "key": "Banana"}]})",
         R"(/events/0/key: expected a key name, found "Banana")"},
        {R"({"events": [{"t": 0, "app": "sleep"}]})",
         R"(/events/0/app: expected pause, resume or quit, found "sleep")"},
        {R"({"events": [{"t": 0, "x": 1}]})",
         R"(/events/0: expected an event with "pointer", "key" or "app", found none)"},
        {R"({"events": [{"t": 0, "pointer": "up", "key": "Space"}]})",
         R"(/events/0: expected one of "pointer", "key" or "app", found both "pointer" and "key")"},
        {R"({"events": [{"t": 0, "key": "Space", "x": 3}]})",
         "/events/0/x: expected no position on a key event, found 3"},
        {R"({"events": [{"t": 0, "pointr": "up"}]})",
         R"(/events/0/pointr: expected a key of an event (t, pointer, key, app, x and y), found an unknown key "pointr" (did you mean "pointer"?))"},
    };
    for (const auto& [json, message] : cases) {
        // A fresh string for each case, so a message left by an earlier one cannot satisfy the
        // check.
        std::string error;
        EXPECT_FALSE(InputScript::Parse(json, error)) << json;
        EXPECT_EQ(error, std::string("input script: ") + message) << json;
    }
}

TEST(InputScriptTest, LoadNamesTheFileInItsErrors) {
    const auto missing = std::filesystem::temp_directory_path() / "cs-no-such-script.json";
    std::string error;
    EXPECT_FALSE(InputScript::Load(missing, error));
    EXPECT_NE(error.find(missing.string()), std::string::npos) << error;

    const auto bad = std::filesystem::temp_directory_path() / "cs-bad-script.json";
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before Load opens it.
    std::ofstream(bad) << R"({"events": [{"t": 0, "key": "Banana"}]})";
    EXPECT_FALSE(InputScript::Load(bad, error));
    EXPECT_NE(error.find(bad.string()), std::string::npos) << error;
    // The message needs both places: which file, and where in it.
    EXPECT_NE(error.find("/events/0/key"), std::string::npos) << error;
    // The checks above do not end the test when they fail, so the file is removed in that case
    // too.
    std::filesystem::remove(bad);
}

}  // namespace
}  // namespace cs::test
