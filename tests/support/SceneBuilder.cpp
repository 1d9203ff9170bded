/*
 * Builds objects in the world of a Runtime it owns and advances that world in steps of a given
 * length.
 */
#include "support/SceneBuilder.hpp"

#include <cmath>

#include "platform/services/Log.hpp"

namespace cs::test {

SceneBuilder::SceneBuilder(RuntimeOptions options)
    : runtime_(std::make_unique<Runtime>(std::move(options))) {
    Log::SetQuiet(true);
    Log::ClearRecent();
}

SceneBuilder::~SceneBuilder() = default;

SceneBuilder::ObjectBuilder SceneBuilder::Object(std::string name, GameObject* parent) {
    return ObjectBuilder(world().CreateObject(std::move(name), parent));
}

SceneBuilder::ObjectBuilder SceneBuilder::TemplateObject(std::string name) {
    GameObject& o = world().CreateObject(std::move(name));
    world().MarkTemplate(o);
    return ObjectBuilder(o);
}

void SceneBuilder::Frames(int n, float dt) {
    for (int i = 0; i < n; ++i) world().Step(dt);
}

void SceneBuilder::Seconds(double seconds, float dt) {
    // Rounds up to whole frames: 0.02 s at 1/60 is 1.2, so 2 frames. Subtracting 1e-6 keeps a
    // quotient like 60.0000001 from costing a 61st.
    Frames(static_cast<int>(std::ceil(seconds / dt - 1e-6)), dt);
}

}  // namespace cs::test
