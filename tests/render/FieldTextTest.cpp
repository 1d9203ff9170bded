/*
 * Checks the text FieldText gives for a component's field, looked up by name in the component's
 * type info. One object carries a mesh, a polyline, a button and a label, so a single scene covers
 * strings, vectors, booleans, numbers, lists and component references. A reference reads as object
 * path plus component type, so the couch's parent shows in the expected text.
 */
#include <gtest/gtest.h>

#include "platform/fx/Polyline.hpp"
#include "platform/scene/Renderables.hpp"
#include "platform/ui/UiElements.hpp"
#include "render/FieldText.hpp"
#include "support/SceneBuilder.hpp"

namespace cs::test {
namespace {

std::string Text(const Component& c, std::string_view field) {
    const FieldInfo* f = c.Type().FindField(field);
    EXPECT_TRUE(f) << field;
    // EXPECT_TRUE records a failure without stopping the test, so a missing field must not be
    // dereferenced here.
    return f ? FieldText(c, *f) : "";
}

TEST(FieldText, ShowsEachKindOfField) {
    SceneBuilder s;
    GameObject& clinic = s.Object("Clinic");
    GameObject& couch = s.Object("Couch", &clinic);
    auto& mesh = s.Add<MeshRenderer>(couch, [](MeshRenderer& m) {
        m.shape = "roundedBox";
        m.size = {2, 0.5f, 0.9f};
        m.castShadows = false;
    });
    auto& line = s.Add<Polyline>(couch, [](Polyline& l) { l.points = {{0, 0, 0}, {1, 2, 3}}; });
    auto& button = s.Add<Button>(couch, [&](Button& b) { b.onClickTarget = &mesh; });
    auto& label = s.Add<TextLabel>(couch, [](TextLabel& t) { t.fontSize = 26; });
    EXPECT_EQ(Text(mesh, "shape"), "\"roundedBox\"");
    EXPECT_EQ(Text(mesh, "size"), "(2, 0.5, 0.9)");
    EXPECT_EQ(Text(mesh, "castShadows"), "false");
    EXPECT_EQ(Text(label, "fontSize"), "26");
    EXPECT_EQ(Text(line, "points"), "[(0, 0, 0), (1, 2, 3)]");
    EXPECT_EQ(Text(button, "onClickTarget"), "Clinic/Couch:MeshRenderer");
    button.onClickTarget = nullptr;
    EXPECT_EQ(Text(button, "onClickTarget"), "none");
}

}  // namespace
}  // namespace cs::test
