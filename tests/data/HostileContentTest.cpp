// Content written to break the loader rather than to be played: every case is one clear
// message, never an exception, an abort or a stack overflow.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "ContentFixture.hpp"
#include "ProbeComponents.hpp"
#include "data/ContentChecker.hpp"

namespace cs {
namespace {

using test::ContentFixture;

// Puts `fields` after the component's type and a comma, so it must hold at least one member. The
// holder is the sole object, which places faults under /objects/0/components/0/.
std::string Holder(const std::string& fields) {
    return R"({ "objects": [ { "name": "H", "components": [ { "type": "ProbeHolder", )" + fields +
           " } ] } ] }";
}

// Each step adds two levels, an object and its children list. With the root object, its list and
// the leaf, a depth of 60 gives 2 + 2 * 60 + 1 = 123 levels.
std::string NestedChildren(int depth) {
    std::string open, close;
    for (int i = 0; i < depth; ++i) {
        open += R"({ "name": "N", "children": [ )";
        close += " ] }";
    }
    return R"({ "objects": [ )" + open + R"({ "name": "Leaf" })" + close + " ] }";
}

TEST(HostileContentTest, EachFaultIsOneMessage) {
    const std::string file = "content/scene.scene.json: ";
    const std::string at = file + "/objects/0/components/0/";
    const std::string floatRange = "expected a number within the float range (about ±3.4e38)";
    // 1e39 fits a double but not a float, while 1e400 exceeds both; the message quotes the number
    // as written, even with 400 zeros. The range is checked before the field's kind matters, so
    // the whole-number field "count" gets the float message too. For a repeated key the path names
    // the key itself.
    const std::pair<std::string, std::string> cases[] = {
        {Holder(R"("speed": 1e400)"), at + "speed: " + floatRange + ", found 1e400"},
        {Holder(R"("count": 3)" + std::string(400, '0')),
         at + "count: " + floatRange + ", found 3" + std::string(400, '0')},
        {Holder(R"("speed": -1e39)"), at + "speed: " + floatRange + ", found -1e39"},
        {Holder(R"("offset": [0, 1e39, 0])"), at + "offset/1: " + floatRange + ", found 1e39"},
        {Holder(R"("speed": 1, "speed": 2)"),
         at + R"(speed: expected each key once in an object, found "speed" again)"},
        {R"({ "objects": [ { "name": "A", "name": "B" } ] })",
         file + R"(/objects/0/name: expected each key once in an object, found "name" again)"},
        {NestedChildren(20000),
         file + "expected lists and objects nested at most 128 deep, found deeper nesting"},
        {Holder(R"("counts": )" + std::string(100000, '[') + std::string(100000, ']')),
         file + "expected lists and objects nested at most 128 deep, found deeper nesting"},
        {R"({ "objects": [ { "name": "A", "transform": { "scale": 0 } } ] })",
         file + "/objects/0/transform/scale: expected a scale above 0 (one number or [x, y, z]), "
                "found 0"},
        {R"({ "objects": [ { "name": "A", "transform": { "scale": [1, 0, 1] } } ] })",
         file + "/objects/0/transform/scale: expected a scale above 0 (one number or [x, y, z]), "
                "found [1,0,1]"},
    };
    // The nested texts run to 100000 characters and more, so a failure prints just the first 120.
    for (const auto& [text, message] : cases) {
        ContentFixture f;
        EXPECT_EQ(f.LoadSceneText(text), message) << text.substr(0, 120);
    }
    // Nesting within the limit still loads.
    ContentFixture f;
    // 123 levels stay below the limit of 128.
    EXPECT_EQ(f.LoadSceneText(NestedChildren(60)), "");
}

// A controller lives in its own file, and its faults are reported against that file although the
// load began with the scene.
TEST(HostileContentTest, ABrokenAnimationControllerStopsTheSceneThatNamesIt) {
    const std::string scene =
        R"({ "objects": [ { "name": "A", "components": [ { "type": "Animator", "controller": "anim/c.json" } ] } ] })";
    // In the last case the text ends after 14 characters, which puts the error at column 15.
    const std::pair<std::string, std::string> cases[] = {
        {R"({ "states": [ { "name": "Idle" } ], "transitons": [] })",
         R"(content/anim/c.json: /transitons: expected a key of a controller (parameters, states, defaultState and transitions), found an unknown key "transitons" (did you mean "transitions"?))"},
        {R"({ "parameters": [ { "name": "F", "type": "float", "default": 1e400 } ], "states": [ { "name": "Idle" } ] })",
         "content/anim/c.json: /parameters/0/default: expected a number within the float range "
         "(about ±3.4e38), found 1e400"},
        {R"({ "states": [ { "name": "Idle" } ], "defaultState": "Run" })",
         R"(content/anim/c.json: /defaultState: expected a state name, found "Run")"},
        {R"({ "states": [ )",
         "content/anim/c.json: expected valid JSON, found a parse error at line 1, column 15: "
         "syntax error while parsing value - unexpected end of input; expected '[', '{', or a "
         "literal"},
    };
    for (const auto& [controller, message] : cases) {
        ContentFixture f;
        f.Write("anim/c.json", controller);
        EXPECT_EQ(f.LoadSceneText(scene), message);
        // The checker says the same for the controller's own file.
        f.Write("scene.scene.json", R"({ "objects": [] })");
        // The scene was just replaced by an empty one that no longer names the controller, so the
        // single error must come from checking anim/c.json itself.
        EXPECT_EQ(ContentChecker::CheckFolder(f.Dir()).errors, std::vector<std::string>{message});
    }
}

// One unreadable file, one closed folder and one broken file lie beside a good scene. None of them
// may end the walk early or hide the others.
TEST(HostileContentTest, TheCheckerReportsWhatItCannotReadAndChecksTheRest) {
    ContentFixture f;
    f.Write("a.scene.json", R"({ "objects": [] })");
    f.Write("private/b.scene.json", R"({ "objects": [] })");
    f.Write("z/broken.json", "{");
    // A link to itself can never be resolved, so opening it fails whatever the user's rights.
    std::filesystem::create_symlink("loop.json", f.Dir() / "loop.json");
    ::chmod((f.Dir() / "private").c_str(), 0);
    // In path order, which the comparison relies on: loop.json, private, z/broken.json.
    const std::vector<std::string> expected = {
        "content/loop.json: expected a readable file, found an error: Too many levels of "
        "symbolic links",
        "content/private: expected a readable folder, found an error: Permission denied",
        "content/z/broken.json: expected valid JSON, found a parse error at line 1, column 2: "
        "syntax error while parsing object key - unexpected end of input; expected string "
        "literal"};
    // The superuser reads every folder, so the walk runs as an ordinary user there.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child leaves through _exit, so the fixture's destructor does not run there and delete
    // the folder the parent still needs. Changing the user in the child leaves the parent's rights
    // as they were. The count of 3 fits the files outside private/: a.scene.json, loop.json and
    // z/broken.json.
    if (child == 0) {
        if (::geteuid() == 0 && ::setuid(65534) != 0) ::_exit(3);
        const ContentChecker::Report report = ContentChecker::CheckFolder(f.Dir());
        ::_exit(report.errors == expected && report.filesChecked == 3 ? 0 : 1);
    }
    // The parent waits before it opens the folder again, or the child might still read it.
    int status = 0;
    ::waitpid(child, &status, 0);
    ::chmod((f.Dir() / "private").c_str(), 0755);
    // A child ended by a signal has no exit status to compare.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the report differed (1) or the user could not change (3)";
    // Readable again, the folder's file is checked with the others.
    EXPECT_EQ(ContentChecker::CheckFolder(f.Dir()).errors,
              (std::vector<std::string>{expected[0], expected[2]}));
}

}  // namespace
}  // namespace cs
