/*
 * Loads small JSON scenes and checks the objects, component fields and assets that come out. Each
 * test owns a ContentFixture, writes the asset files its scene names, and then loads the scene
 * text, where an empty string back means no error. Field checks read the probe components straight
 * after loading, because loading alone fills them. The tests that click buttons or look at
 * liveness start the world themselves, since loading leaves it dormant.
 */
#include <gtest/gtest.h>

#include "ContentFixture.hpp"
#include "ProbeComponents.hpp"
#include "platform/scene/GameObject.hpp"

namespace cs {
namespace {

using test::ContentFixture;
using test::ProbeHolder;
using test::ProbeTarget;

TEST(SceneLoaderTest, BuildsTheTreeDormantWithTransformsAndFlags) {
    ContentFixture f;
    // The two switches are separate: "active" belongs to the object and "enabled" to one
    // component. The couch has both off, so each is checked on its own below.
    ASSERT_EQ(f.LoadSceneText(R"({ "objects": [
        { "name": "Clinic", "children": [
            { "name": "Couch", "id": "couch", "tag": "Couch", "active": false,
              "transform": { "position": [-4, 0, 6], "rotation": [0, 90, 0], "scale": 2 },
              "components": [ { "type": "ProbeTarget", "enabled": false, "pings": 3 } ],
              "children": [ { "name": "Lie", "transform": { "position": [0, 0.5, 0], "scale": [1, 2, 3] } } ] },
            { "name": "Desk" } ] },
        { "name": "Camera" } ] })"),
              "");
    ASSERT_EQ(f.world().Roots().size(), 2u);
    GameObject& couch = f.Find("Clinic/Couch");
    EXPECT_EQ(couch.Tag(), "Couch");
    EXPECT_FALSE(couch.ActiveSelf());
    EXPECT_EQ(couch.LocalPosition(), glm::vec3(-4, 0, 6));
    // The yaw is authored and read back in degrees; the tolerance absorbs float rounding on the
    // way.
    EXPECT_NEAR(couch.LocalEuler().y, 90.0f, 1e-3f);
    // A single number scales all three axes, so 2 becomes (2, 2, 2), while the [1, 2, 3] of the
    // child is taken axis by axis.
    EXPECT_EQ(couch.LocalScale(), glm::vec3(2.0f));
    EXPECT_EQ(f.Find("Clinic/Couch/Lie").LocalScale(), glm::vec3(1, 2, 3));
    EXPECT_EQ(f.Find("Clinic").Children()[1]->Name(), "Desk");  // sibling order as authored
    auto* target = couch.Get<ProbeTarget>();
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(target->pings, 3);
    EXPECT_FALSE(target->Enabled());
    EXPECT_FALSE(couch.IsLive());  // the caller starts the world
    f.world().Start();
    // Live is not the same as active: the couch is still switched off here, yet starting the world
    // makes it live.
    EXPECT_TRUE(couch.IsLive());
}

TEST(SceneLoaderTest, ReferencesResolveToTheNamedObjectsAndComponents) {
    ContentFixture f;
    // Forward references: the holder comes before everything it names.
    ASSERT_EQ(f.LoadSceneText(R"({ "objects": [
        { "name": "Holder", "components": [ { "type": "ProbeHolder",
            "target": "#couch/Enter/Mark", "label": "#wallet", "probe": "#loud",
            "objects": ["#couch", "Clinic/Couch/Enter", "Clinic", null],
            "probes": ["#couch:ProbeTarget", "#loud:LoudTarget", "Clinic/Couch:ProbeTarget"] } ] },
        { "name": "Clinic", "children": [
            { "name": "Couch", "id": "couch",
              "components": [ { "type": "ProbeTarget" } ],
              "children": [ { "name": "Enter", "children": [ { "name": "Mark" } ] } ] },
            { "name": "Wallet", "id": "wallet", "components": [ { "type": "Image" }, { "type": "TextLabel" } ] },
            { "name": "Loud", "id": "loud", "components": [ { "type": "LoudTarget" } ] } ] } ] })"),
              "");
    // Two spellings are resolved here. A plain path starts at a root, and "#id" starts at the
    // object with that id, with an optional path below it: "#couch/Enter/Mark" is
    // Clinic/Couch/Enter/Mark.
    const auto& h = *f.Find("Holder").Get<ProbeHolder>();
    EXPECT_EQ(h.target, &f.Find("Clinic/Couch/Enter/Mark"));
    // Without a type suffix the type of the field picks the component. The wallet lists an Image
    // first, and the label still gets the TextLabel.
    EXPECT_EQ(h.label, f.Find("Clinic/Wallet").Get<TextLabel>());
    EXPECT_EQ(h.probe, f.Find("Clinic/Loud").Get<ProbeTarget>());  // a derived type counts
    // A null entry keeps its place, so four authored items give four elements.
    const std::vector<Ref<GameObject>> objects = {
        &f.Find("Clinic/Couch"), &f.Find("Clinic/Couch/Enter"), &f.Find("Clinic"), nullptr};
    EXPECT_EQ(h.objects, objects);
    // The first and third entries reach the same component, by id and by path, and the list keeps
    // both. The second is named by its derived type, LoudTarget, and is held as a ProbeTarget.
    const std::vector<Ref<ProbeTarget>> probes = {f.Find("Clinic/Couch").Get<ProbeTarget>(),
                                                  f.Find("Clinic/Loud").Get<ProbeTarget>(),
                                                  f.Find("Clinic/Couch").Get<ProbeTarget>()};
    EXPECT_EQ(h.probes, probes);
}

TEST(SceneLoaderTest, ValuesAndListsOfEveryKind) {
    ContentFixture f;
    // The bytes are no image and the load still succeeds, so a scene does not fail over picture
    // content at this stage.
    f.Write("ui/star.png", "not really a png");
    // The sickness names a template of its own, so loading it also needs templates/book.json; both
    // files are written before the scene is loaded.
    f.Write("sicknesses/Anxiety.json",
            R"({ "sicknessName": "Anxiety", "bookTemplate": "template:book" })");
    f.Write("templates/book.json", R"({ "name": "Book" })");
    ASSERT_EQ(
        f.LoadSceneText(R"({ "objects": [ { "name": "H", "components": [ { "type": "ProbeHolder",
        "flag": true, "count": -7, "speed": 2.5, "title": "Hi", "size": [1, 2], "offset": [1, 2, 3],
        "tint": "#FF000080", "icon": "emoji:1F630", "spawn": "template:book", "sickness": "sickness:Anxiety",
        "counts": [1, 2, 3], "speeds": [0.5, 1], "lines": ["a", "b"], "sizes": [[1, 2]],
        "points": [[0, 0, 0], [1, 1, 1]], "tints": ["#00FF00", [0, 0, 1, 0.5]],
        "icons": ["ui/star.png", "emoji:1F468-200D-2695-FE0F"], "spawns": ["template:book"],
        "sicknesses": ["sickness:Anxiety", null] } ] } ] })"),
        "");
    const auto& h = *f.Find("H").Get<ProbeHolder>();
    EXPECT_TRUE(h.flag);
    EXPECT_EQ(h.count, -7);
    EXPECT_EQ(h.speed, 2.5f);
    EXPECT_EQ(h.title, "Hi");
    EXPECT_EQ(h.size, glm::vec2(1, 2));
    EXPECT_EQ(h.offset, glm::vec3(1, 2, 3));
    // The hex pairs are red, green, blue and alpha. The last pair, 80, is 128, which gives an
    // alpha of 128/255, about 0.5.
    EXPECT_EQ(h.tint, glm::vec4(1, 0, 0, 128.0f / 255.0f));
    EXPECT_EQ(h.icon.ref, "emoji:1F630");
    ASSERT_TRUE(h.spawn);
    // The ref keeps the authored text, while root points at the object tree built from the file.
    EXPECT_EQ(h.spawn.ref, "template:book");
    EXPECT_EQ(h.spawn.root->Name(), "Book");
    EXPECT_TRUE(h.spawn.root->IsTemplate());
    ASSERT_NE(h.sickness, nullptr);
    EXPECT_EQ(h.sickness->Name(), "Anxiety");
    EXPECT_EQ(h.counts, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(h.speeds, (std::vector<float>{0.5f, 1.0f}));
    EXPECT_EQ(h.lines, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(h.sizes, (std::vector<glm::vec2>{{1, 2}}));
    EXPECT_EQ(h.points.size(), 2u);
    // One list may mix both colour spellings. Six hex digits leave the alpha at 1, and an array
    // gives the four components directly.
    EXPECT_EQ(h.tints, (std::vector<glm::vec4>{{0, 1, 0, 1}, {0, 0, 1, 0.5f}}));
    EXPECT_EQ(h.icons[0].ref, "ui/star.png");
    ASSERT_EQ(h.spawns.size(), 1u);
    EXPECT_EQ(h.spawns[0].root, h.spawn.root);  // loaded once
    // These are compared as pointers: the list must hold the very asset that the single field
    // holds, and null stays an element.
    EXPECT_EQ(h.sicknesses, (std::vector<const SicknessObject*>{h.sickness, nullptr}));
    EXPECT_EQ(f.world().Roots().size(), 1u);  // templates are not scene roots
}

TEST(SceneLoaderTest, CurvesGradientsAndEnumsInTheirAuthoredForms) {
    ContentFixture f;
    ASSERT_EQ(
        f.LoadSceneText(R"({ "objects": [ { "name": "H", "components": [ { "type": "ProbeHolder",
        "bob": { "keys": [[0, 0], [0.5, 1, 0, 0], [1, 0]], "postWrap": "pingPong" },
        "bobs": [[[0, 2]], []],
        "fade": { "colorKeys": [[0, "#FF0000"], [1, "#0000FF"]], "alphaKeys": [[0, 1], [1, 0]] },
        "mood": "frantic", "moods": ["busy", "calm"] } ] },
        { "name": "G", "components": [ { "type": "ProbeHolder",
          "fade": [[0, "#00FF0080"], [0.5, "#FFFFFF"]] } ] } ] })"),
        "");
    // A curve may be an object with keys and wrap modes or just the list of keys. A key is a time
    // and a value, with two optional numbers after them.
    const auto& h = *f.Find("H").Get<ProbeHolder>();
    ASSERT_EQ(h.bob.Keys().size(), 3u);
    EXPECT_FLOAT_EQ(h.bob.Evaluate(0.5f), 1.0f);
    // The keys span 0 to 1, so 1.5 runs half way back and reads the value at 0.5, which is 1. Only
    // the end has a wrap mode in the scene, so -1 holds the first key's 0.
    EXPECT_FLOAT_EQ(h.bob.Evaluate(1.5f), 1.0f);   // ping-pong past the end
    EXPECT_FLOAT_EQ(h.bob.Evaluate(-1.0f), 0.0f);  // clamp before the start
    ASSERT_EQ(h.bobs.size(), 2u);
    // A single key gives a constant curve, here 2 even at time 7, far past the key. The empty list
    // beside it loads as a curve without keys and is no error.
    EXPECT_FLOAT_EQ(h.bobs[0].Evaluate(7.0f), 2.0f);
    EXPECT_TRUE(h.bobs[1].Keys().empty());
    // Half way from red to blue gives 0.5 of each, and the separate alpha keys fall from 1 to 0
    // over the same span.
    const glm::vec4 mid = h.fade.Evaluate(0.5f);
    EXPECT_FLOAT_EQ(mid.r, 0.5f);
    EXPECT_FLOAT_EQ(mid.b, 0.5f);
    EXPECT_FLOAT_EQ(mid.a, 0.5f);
    EXPECT_EQ(h.mood, test::ProbeMood::Frantic);
    EXPECT_EQ(h.moods,
              (std::vector<test::ProbeMood>{test::ProbeMood::Busy, test::ProbeMood::Calm}));
    // The short form keys the alpha from each colour.
    const auto& g = f.Find("G").Get<ProbeHolder>()->fade;
    EXPECT_FLOAT_EQ(g.Evaluate(0.0f).a, 128.0f / 255.0f);
    // The last key is at 0.5, so time 1 holds its opaque white.
    EXPECT_FLOAT_EQ(g.Evaluate(1.0f).a, 1.0f);
    // Time 0.25 is half way between the keys at 0 and 0.5, and red climbs from 0 to 1 between
    // them.
    EXPECT_FLOAT_EQ(g.Evaluate(0.25f).r, 0.5f);
}

TEST(SceneLoaderTest, DataAssetsAreNamedByTheirFileAndLoadedOnce) {
    ContentFixture f;
    f.Write("templates/book_anxiety.json", R"({ "name": "Book" })");
    f.Write("sicknesses/Anxiety.json",
            R"({ "sicknessName": "Worry Wart", "sicknessEmoji": "emoji:1F630",
        "sicknessDialogs": ["What if?", "But what if?"], "treatmentDialogs": ["Then.", "Then again."],
        "thankDialogs": ["Phew!"], "bookTemplate": "template:book_anxiety" })");
    ASSERT_EQ(f.LoadSceneText(R"({ "objects": [
        { "name": "A", "components": [ { "type": "ProbeHolder", "sickness": "sickness:Anxiety" } ] },
        { "name": "B", "components": [ { "type": "ProbeHolder", "sicknesses": ["sickness:Anxiety"] } ] } ] })"),
              "");
    const SicknessObject* s = f.Find("A").Get<ProbeHolder>()->sickness;
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->Name(), "Anxiety");  // the file stem, not the display text
    EXPECT_EQ(s->sicknessName, "Worry Wart");
    EXPECT_EQ(s->sicknessDialogs.size(), 2u);
    EXPECT_EQ(s->bookTemplate.root->Name(), "Book");
    // Two holders on different objects get the same pointer, so an asset must not be treated as
    // the private copy of one component.
    EXPECT_EQ(f.Find("B").Get<ProbeHolder>()->sicknesses.front(), s);
    // Two references to one file leave a single asset of this type in the library.
    EXPECT_EQ(f.library().Assets(SicknessObject::StaticType()).size(), 1u);
}

TEST(SceneLoaderTest, ButtonTargetsNeedTheNamedOperation) {
    ContentFixture f;
    EXPECT_EQ(f.LoadSceneText(R"({ "objects": [
        { "name": "T", "id": "t", "components": [ { "type": "ProbeTarget" } ] },
        { "name": "B", "components": [ { "type": "Button", "onClickTarget": "#t", "onClick": "Ping" } ] } ] })"),
              "");
    auto* button = f.Find("B").Get<Button>();
    f.world().Start();
    // The operation runs inside Click() itself: no frame is stepped before the count is read.
    EXPECT_TRUE(button->Click());
    EXPECT_EQ(f.Find("T").Get<ProbeTarget>()->pings, 1);
}

TEST(SceneLoaderTest, EachButtonHandsItsOwnArgumentToTheOperation) {
    ContentFixture f;
    EXPECT_EQ(f.LoadSceneText(R"({ "objects": [
        { "name": "H", "id": "h", "components": [ { "type": "ProbeHirer" } ] },
        { "name": "B0", "components": [ { "type": "Button", "onClickTarget": "#h", "onClick": "Hire", "onClickArgument": 0 } ] },
        { "name": "B2", "components": [ { "type": "Button", "onClickTarget": "#h", "onClick": "Hire", "onClickArgument": 2 } ] } ] })"),
              "");
    f.world().Start();
    // Clicking 2, 0, 2 shows in one list that the arguments stay with their buttons and that calls
    // arrive in click order. The 0 is passed on like any other index.
    EXPECT_TRUE(f.Find("B2").Get<Button>()->Click());
    EXPECT_TRUE(f.Find("B0").Get<Button>()->Click());
    EXPECT_TRUE(f.Find("B2").Get<Button>()->Click());
    EXPECT_EQ(f.Find("H").Get<test::ProbeHirer>()->hired, (std::vector<int>{2, 0, 2}));
}

}  // namespace
}  // namespace cs
