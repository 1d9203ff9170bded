/*
 * Checks the JSON that StateDump writes for a running world and for stored prefs. The scene tests
 * load a scene, start the world, dump it and compare the JSON with what was authored or with the
 * world pose worked out by hand. References come out as paths and assets as their prefixed names.
 * One test also feeds dumped values into a second world to show that they load back.
 */
#include <gtest/gtest.h>

#include "ContentFixture.hpp"
#include "ProbeComponents.hpp"
#include "data/StateDump.hpp"
#include "platform/prefs/MemoryPrefs.hpp"
#include "platform/scene/GameObject.hpp"

namespace cs {
namespace {

using test::ContentFixture;
using test::ProbeHolder;
using Json = nlohmann::json;

TEST(StateDumpTest, EveryLiveObjectWithItsPoseAndFields) {
    ContentFixture f;
    f.Write("templates/book.json",
            R"({ "name": "Book", "components": [ { "type": "TextLabel" } ] })");
    f.Write("sicknesses/Anxiety.json",
            R"({ "sicknessName": "Worry", "bookTemplate": "template:book" })");
    ASSERT_EQ(
        f.LoadSceneText(
            R"({ "objects": [ { "name": "Clinic", "transform": { "position": [1, 0, 0], "rotation": [0, 90, 0] },
        "children": [
            { "name": "Player", "tag": "Player", "transform": { "position": [0, 0, -5] },
              "components": [ { "type": "ProbeHolder", "enabled": false, "speed": 0.1, "tint": "#FF8000",
                  "target": "Clinic/Hidden", "label": "#label", "spawn": "template:book", "sickness": "sickness:Anxiety",
                  "icon": "emoji:1F630", "counts": [1, 2], "points": [[0, 1, 2]], "objects": ["#label", null] } ] },
            { "name": "Hidden", "active": false, "children": [
                { "name": "Label", "id": "label", "components": [ { "type": "TextLabel", "text": "150$" } ] } ] } ] } ] })"),
        "");
    f.world().Start();
    const Json objects = StateDump::Objects(f.world())["objects"];
    ASSERT_EQ(objects.size(), 4u);  // the template is not there
    std::vector<std::string> paths;
    for (const Json& o : objects) paths.push_back(o["path"]);
    // Parents come before their children and siblings keep their authored order. The indices used
    // below depend on this: 1 is the player, 2 the hidden object and 3 its label.
    EXPECT_EQ(paths, (std::vector<std::string>{"Clinic", "Clinic/Player", "Clinic/Hidden",
                                               "Clinic/Hidden/Label"}));

    const Json& player = objects[1];
    EXPECT_EQ(player["tag"], "Player");
    EXPECT_EQ(player["active"], true);
    // World pose: the parent's yaw turns -z into -x.
    EXPECT_NEAR(player["position"][0].get<double>(), -4.0, 1e-5);
    EXPECT_NEAR(player["position"][2].get<double>(), 0.0, 1e-5);
    // The player has no rotation of its own; the 90 comes from the parent.
    EXPECT_NEAR(player["rotation"][1].get<double>(), 90.0, 1e-3);
    const Json& c = player["components"][0];
    EXPECT_EQ(c["type"], "ProbeHolder");
    EXPECT_EQ(c["enabled"], false);
    // The text is compared, not the number: a float 0.1 simply widened to double would print as
    // 0.10000000149011612.
    EXPECT_EQ(c["speed"].dump(), "0.1");
    // Authored with six digits, dumped with eight: the alpha is always written for a colour field.
    EXPECT_EQ(c["tint"], "#FF8000FF");
    EXPECT_EQ(c["target"], "Clinic/Hidden");
    // The scene said "#label"; the dump gives the full path whichever way the reference was
    // authored.
    EXPECT_EQ(c["label"], "Clinic/Hidden/Label");
    EXPECT_EQ(c["probe"], nullptr);
    EXPECT_EQ(c["spawn"], "template:book");
    // Assets are written in the same prefixed form that a scene uses to name them.
    EXPECT_EQ(c["sickness"], "sickness:Anxiety");
    EXPECT_EQ(c["icon"], "emoji:1F630");
    EXPECT_EQ(c["counts"], Json::parse("[1, 2]"));
    EXPECT_EQ(c["points"], Json::parse("[[0.0, 1.0, 2.0]]"));
    EXPECT_EQ(c["objects"], Json::parse(R"(["Clinic/Hidden/Label", null])"));
    EXPECT_EQ(c["flag"], false);  // unauthored fields too: the table is the whole state

    EXPECT_EQ(objects[2]["active"], false);
    // The label has no "active" of its own in the scene; it is off because its parent is.
    EXPECT_EQ(objects[3]["active"], false);  // inactive in the hierarchy
    EXPECT_EQ(objects[3]["components"][0]["text"], "150$");
}

// Scale is moved by tweens (the wallet's shake, a slot's pulse) and an object's own flag is
// hidden behind an inactive parent; both are state too.
TEST(StateDumpTest, WorldScaleAndTheObjectsOwnActiveFlag) {
    ContentFixture f;
    ASSERT_EQ(f.LoadSceneText(R"({ "objects": [ { "name": "Room", "active": false,
        "transform": { "scale": 2 },
        "children": [ { "name": "Slot", "transform": { "scale": [1, 1.5, 1] } } ] } ] })"),
              "");
    f.world().Start();
    const Json objects = StateDump::Objects(f.world())["objects"];
    ASSERT_EQ(objects.size(), 2u);
    // On a const Json, operator[] with a missing key is undefined behaviour. Calling value() with
    // a null default turns a missing field into an ordinary failed expectation.
    EXPECT_EQ(objects[0].value("activeSelf", Json()), false);
    EXPECT_EQ(objects[1]["active"], false);
    EXPECT_EQ(objects[1].value("activeSelf", Json()), true);
    // The parent's 2 multiplies each axis of the child's [1, 1.5, 1], which gives [2, 3, 2].
    EXPECT_EQ(objects[1].value("scale", Json()), Json::parse("[2.0, 3.0, 2.0]"));
}

TEST(StateDumpTest, ReferenceToADestroyedObjectIsNull) {
    ContentFixture f;
    ASSERT_EQ(
        f.LoadSceneText(
            R"({ "objects": [ { "name": "A", "components": [ { "type": "ProbeHolder", "target": "#b" } ] },
                                                { "name": "B", "id": "b" } ] })"),
        "");
    f.world().Start();
    f.world().Destroy(f.Find("B"));
    EXPECT_EQ(StateDump::Objects(f.world())["objects"][0]["components"][0]["target"], nullptr)
        << "null from the call on, though freed only at the frame's end";
    f.world().Step(1.0f / 60.0f);
    const Json objects = StateDump::Objects(f.world())["objects"];
    // After the step only A is left, so the destroyed object has gone from the dump as well.
    ASSERT_EQ(objects.size(), 1u);
    EXPECT_EQ(objects[0]["components"][0]["target"], nullptr);
    // Objects made since take the freed slot (and maybe its address): still null.
    for (int i = 0; i < 4; ++i) f.world().CreateObject("C" + std::to_string(i));
    f.world().Start();
    // A was the first root and stays at index 0, ahead of the objects just created.
    EXPECT_EQ(StateDump::Objects(f.world())["objects"][0]["components"][0]["target"], nullptr);
}

// A dumped curve, gradient or enum is in the authored form: it loads back to the same values.
TEST(StateDumpTest, CurvesGradientsAndEnumsDumpAsTheyAreAuthored) {
    ContentFixture f;
    ASSERT_EQ(
        f.LoadSceneText(R"({ "objects": [ { "name": "H", "components": [ { "type": "ProbeHolder",
        "bob": { "keys": [[0, 0], [1, 2, 0.5, -0.5]], "preWrap": "loop" },
        "fade": { "colorKeys": [[0, "#FF0000"], [1, "#00FF00"]], "alphaKeys": [[0.5, 0.25]], "mode": "fixed" },
        "mood": "busy", "moods": ["frantic"] } ] } ] })"),
        "");
    f.world().Start();
    const Json c = StateDump::Objects(f.world())["objects"][0]["components"][0];
    // The defaults are filled in: the short key [0, 0] gains two zeros, and the wrap mode left out
    // of the scene is written as "clamp".
    EXPECT_EQ(c["bob"], Json::parse(R"({ "keys": [[0.0, 0.0, 0.0, 0.0], [1.0, 2.0, 0.5, -0.5]],
                                         "preWrap": "loop", "postWrap": "clamp" })"));
    // Colour keys carry six digits here, because the alpha has its own list of keys.
    EXPECT_EQ(c["fade"], Json::parse(R"({ "colorKeys": [[0.0, "#FF0000"], [1.0, "#00FF00"]],
                                          "alphaKeys": [[0.5, 0.25]], "mode": "fixed" })"));
    EXPECT_EQ(c["mood"], "busy");
    EXPECT_EQ(c["moods"], Json::parse(R"(["frantic"])"));

    // A second fixture has its own world, so the values can only come from the dumped JSON.
    ContentFixture again;
    // A brace list of string-first pairs becomes an object and other lists become arrays. The
    // extra pair of braces therefore makes "objects" and "components" arrays of one element.
    Json scene = {{"objects",
                   {{{"name", "H"},
                     {"components",
                      {{{"type", "ProbeHolder"},
                        {"bob", c["bob"]},
                        {"fade", c["fade"]},
                        {"mood", c["mood"]}}}}}}}};
    ASSERT_EQ(again.LoadSceneText(scene.dump()), "");
    const auto& h = *again.Find("H").Get<ProbeHolder>();
    EXPECT_FLOAT_EQ(h.bob.Evaluate(0.5f), f.Find("H").Get<ProbeHolder>()->bob.Evaluate(0.5f));
    EXPECT_EQ(h.bob.PreWrap(), CurveWrap::Loop);
    EXPECT_EQ(h.fade.Mode(), GradientMode::Fixed);
    // Fixed mode does not blend: 0.3 lies between red at 0 and green at 1 and takes the green of
    // the next key. The only alpha key gives 0.25 everywhere.
    EXPECT_EQ(h.fade.Evaluate(0.3f), glm::vec4(0, 1, 0, 0.25f));
    EXPECT_EQ(h.mood, test::ProbeMood::Busy);
}

TEST(StateDumpTest, PrefsKeepTheirTypes) {
    MemoryPrefs prefs;
    prefs.SetInt("Money", 150);
    prefs.SetFloat("playerX", 0.5f);
    prefs.SetFloat("playerZ", -5.0f);
    const Json j = StateDump::Prefs(prefs);
    // Whole floats keep their decimal point, as in -5.0, so they stay distinct from integers such
    // as 150.
    EXPECT_EQ(j.dump(), R"({"Money":150,"playerX":0.5,"playerZ":-5.0})");
    // Empty prefs must still give an object; a default Json would be null.
    EXPECT_TRUE(StateDump::Prefs(MemoryPrefs{}).is_object());
}

}  // namespace
}  // namespace cs
