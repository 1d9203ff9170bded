/*
 * Checks how templates are loaded, kept out of the scene and copied. A template is a tree built
 * from its own file that stays dormant while the world runs. Instantiate() copies it, and
 * references inside the tree must then point into the copy.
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

// The patient refers to itself both by id, as in "#p/Seat", and by a path that starts with its own
// root name, as in "Patient/Seat".
constexpr const char* kPatient = R"({ "name": "Patient", "id": "p", "tag": "Patient",
    "components": [ { "type": "ProbeHolder", "target": "#p/Seat", "label": "#p/Balloon/Text",
                      "objects": ["Patient/Seat", "#p"], "probes": ["#p:ProbeTarget"] },
                    { "type": "ProbeTarget" } ],
    "children": [ { "name": "Seat", "transform": { "position": [0, 0.5, 0] } },
                  { "name": "Balloon", "children": [ { "name": "Text", "components": [ { "type": "TextLabel", "text": "Hmm" } ] } ] } ] })";

TEST(TemplateTest, InstancesReferToTheirOwnCopy) {
    ContentFixture f;
    f.Write("templates/patient.json", kPatient);
    ASSERT_EQ(f.LoadSceneText(R"({ "objects": [ { "name": "Spawner",
                  "components": [ { "type": "ProbeHolder", "spawn": "template:patient" } ] } ] })"),
              "");
    f.world().Start();
    const Template& t = f.Find("Spawner").Get<ProbeHolder>()->spawn;
    ASSERT_TRUE(t);
    EXPECT_TRUE(t.root->IsTemplate());
    EXPECT_FALSE(t.root->IsLive());

    // The glm::quat constructor takes w first, so (1, 0, 0, 0) is no rotation.
    GameObject& a = f.world().Instantiate(*t.root, {1, 0, 0}, glm::quat(1, 0, 0, 0));
    GameObject& b = f.world().Instantiate(*t.root, {2, 0, 0}, glm::quat(1, 0, 0, 0));
    // Two copies are made so that a reference leading into the template or the other copy would
    // show.
    for (GameObject* copy : {&a, &b}) {
        const auto& h = *copy->Get<ProbeHolder>();
        EXPECT_EQ(h.target, copy->Find("Seat"));
        EXPECT_EQ(h.label, copy->Find("Balloon/Text")->Get<TextLabel>());
        EXPECT_EQ(h.objects, (std::vector<Ref<GameObject>>{copy->Find("Seat"), copy}));
        EXPECT_EQ(h.probes.front(), copy->Get<ProbeTarget>());
        EXPECT_EQ(copy->Tag(), "Patient");
        EXPECT_TRUE(copy->IsLive());
    }
    // The template itself still points into itself.
    const auto& th = *t.root->Get<ProbeHolder>();
    EXPECT_EQ(th.target, t.root->Find("Seat"));
    EXPECT_EQ(f.world().Roots().size(), 3u);  // the spawner and two patients
}

TEST(TemplateTest, LoadedByNameOnceAndNeverLive) {
    ContentFixture f;
    f.Write("templates/people/patient.json", kPatient);
    const LoadResult first = f.library().LoadTemplate("people/patient");
    ASSERT_TRUE(first) << first.error;
    const LoadResult again = f.library().LoadTemplate("people/patient");
    // The second load returns the same root pointers, not a new tree.
    ASSERT_EQ(again.roots, first.roots);
    f.world().Start();
    EXPECT_FALSE(first.roots.front()->IsLive());
    // Starting the world neither wakes the template nor lists it as a root.
    EXPECT_TRUE(f.world().Roots().empty());
}

}  // namespace
}  // namespace cs
