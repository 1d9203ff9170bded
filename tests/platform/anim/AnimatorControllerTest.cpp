/*
 * Checks the two ways to get an animator controller: Parse turns JSON text into one, and Load
 * reads a file by its path below the content root. Both give back a controller and an error text,
 * and on failure the controller is empty. The error names the file, what was expected and what was
 * found, and for a bad field also its place in the JSON. The content root is shared between calls,
 * so the test that moves it sets it to "content" when done.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "platform/anim/AnimatorController.hpp"

namespace cs::test {
namespace {

TEST(AnimatorController, BadFilesNameTheFieldWhatWasExpectedAndWhatWasFound) {
    // Messages are compared literally, so rewording one in the parser means changing its row here.
    // List positions in the paths count from 0: /parameters/1/name is the name of the second
    // parameter.
    struct Case {
        const char* json;
        const char* message;  // after "bad.json: "
    } cases[] = {
        {R"([1])", "expected an object, found [1]"},
        {R"({"parameters": []})", "/states: expected a list of at least one state, found none"},
        {R"({"states": []})", "/states: expected at least one state, found an empty list"},
        {R"({"parameters": [{"name": "X", "type": "int"}], "states": [{"name": "A"}]})",
         "/parameters/0/type: expected \"float\", \"bool\" or \"trigger\", found \"int\""},
        {R"({"parameters": [{"name": "X", "type": "bool"}, {"name": "X", "type": "float"}],
             "states": [{"name": "A"}]})",
         "/parameters/1/name: expected a name not used before, found \"X\""},
        {R"({"parameters": [{"name": "X", "type": "bool", "default": 1}], "states": [{"name": "A"}]})",
         "/parameters/0/default: expected true or false, found 1"},
        {R"({"states": [{"name": "A", "hooks": ["Nope"]}]})",
         "/states/0/hooks/0: expected a registered state hook type, found \"Nope\""},
        {R"({"states": [{"name": "any"}]})",
         "/states/0/name: expected a state name other than \"any\", found \"any\""},
        {R"({"states": [{"name": "A"}], "defaultState": "B"})",
         "/defaultState: expected a state name, found \"B\""},
        {R"({"states": [{"name": "A"}], "transitions": [{"from": "A", "to": "Z", "exitTime": 1}]})",
         "/transitions/0/to: expected a state name, found \"Z\""},
        {R"({"states": [{"name": "A"}], "transitions": [{"from": "A", "to": "A"}]})",
         "/transitions/0: expected at least one condition or an exitTime above 0, found neither"},
        {R"({"parameters": [{"name": "F", "type": "float"}], "states": [{"name": "A"}],
             "transitions": [{"from": "A", "to": "A", "conditions": [{"parameter": "F", "is": true}]}]})",
         "/transitions/0/conditions/0: expected exactly one of \"greater\" or \"less\" for float"},
        {R"({"parameters": [{"name": "T", "type": "trigger"}], "states": [{"name": "A"}],
             "transitions": [{"from": "A", "to": "A", "conditions": [{"parameter": "U"}]}]})",
         "/transitions/0/conditions/0/parameter: expected a declared parameter, found \"U\""},
        {R"({"states": [{"name": "A"}], "transitons": []})",
         "/transitons: expected a key of a controller (parameters, states, defaultState and "
         "transitions), found an unknown key \"transitons\" (did you mean \"transitions\"?)"},
        {R"({"states": [{"name": "A", "hook": []}]})",
         "/states/0/hook: expected a key of a state (name, hooks and rootMotion), found an unknown "
         "key "
         "\"hook\" (did you mean \"hooks\"?)"},
        {R"({"states": [{"name": "A"}], "transitions": [{"from": "A", "to": "A", "exitTime": 1e400}]})",
         "/transitions/0/exitTime: expected a number within the float range (about ±3.4e38), "
         "found 1e400"},
        {R"({"states": [{"name": "A"}], "states": []})",
         "/states: expected each key once in an object, found \"states\" again"},
    };
    for (const Case& c : cases) {
        const auto r = AnimatorController::Parse(c.json, "bad.json");
        EXPECT_FALSE(r.controller) << c.json;
        // Only the start of the error is compared: the 10 characters of "bad.json: " plus the
        // length of the row's message. For the first row that is 10 + 29 = 39, and whatever
        // follows is ignored, so a row may stop early. strlen and substr both count bytes, so the
        // row with the ± sign compares correctly.
        EXPECT_EQ(r.error.substr(0, 10 + std::strlen(c.message)),
                  std::string("bad.json: ") + c.message);
    }
    // The text breaks off after 12 characters, so the error is reported at column 13. Here the
    // whole message is compared, including the JSON library's own wording, so a change in that
    // wording fails this check.
    const auto syntax = AnimatorController::Parse("{\"states\": [", "bad.json");
    EXPECT_EQ(syntax.error,
              "bad.json: expected valid JSON, found a parse error at line 1, column 13: syntax "
              "error while parsing value - unexpected end of input; expected '[', '{', or a "
              "literal");
}

TEST(AnimatorController, LoadsByContentPathOnceAndRefusesPathsOutsideContent) {
    const auto root = std::filesystem::temp_directory_path() / "cs_anim_controller_test";
    std::filesystem::create_directories(root / "anim");
    // The unnamed stream closes at the end of the statement, so the file is complete on disk
    // before Load reads it.
    std::ofstream(root / "anim" / "c.json") << R"({"states": [{"name": "Idle"}]})";
    // A valid controller one level above the content root. If the path check let it through it
    // would load, so the refusals below cannot come from a missing or broken file.
    std::ofstream(root / "outside.json") << R"({"states": [{"name": "Idle"}]})";
    AnimatorController::SetContentRoot(root / "anim");

    const auto a = AnimatorController::Load("c.json");
    ASSERT_TRUE(a.controller) << a.error;
    EXPECT_EQ(a.controller->name, "c.json");
    // Compares pointers: the second call must return the same object, not an equal copy.
    EXPECT_EQ(AnimatorController::Load("c.json").controller, a.controller);  // cached

    const std::string absolute = (root / "outside.json").string();
    // The paths step out directly, step out after starting in a subfolder, are absolute, or are
    // empty. "sub/../../outside.json" comes down to "../outside.json", so looking only at how a
    // path begins would not catch it.
    for (const std::string& bad :
         {std::string("../outside.json"), std::string("sub/../../outside.json"), absolute,
          std::string()}) {
        const auto r = AnimatorController::Load(bad);
        EXPECT_FALSE(r.controller) << bad;
        EXPECT_NE(r.error.find("expected a relative path inside content/"), std::string::npos)
            << r.error;
    }
    // This path is allowed but has no file behind it, which must give a different error from a
    // refused path.
    const auto missing = AnimatorController::Load("missing.json");
    EXPECT_NE(missing.error.find("missing.json: expected a controller file, found none"),
              std::string::npos)
        << missing.error;

    // The root is moved away before its folder is deleted, so later loads in this process do not
    // look in a folder that is gone.
    AnimatorController::SetContentRoot("content");
    std::filesystem::remove_all(root);
}

}  // namespace
}  // namespace cs::test
