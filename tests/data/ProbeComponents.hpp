#pragma once
#include <string>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "data/SicknessObject.hpp"
#include "platform/anim/AnimationCurve.hpp"
#include "platform/fx/ColorGradient.hpp"
#include "platform/scene/Component.hpp"
#include "platform/scene/Template.hpp"
#include "platform/ui/UiElements.hpp"

namespace cs::test {

/// A click and reference target with an operation.
class ProbeTarget : public Component {
public:
    static const ComponentType& StaticType();
    const ComponentType& Type() const override { return StaticType(); }
    int pings = 0;
    void Ping() { ++pings; }
};

/// A click target whose operation takes the button's integer argument.
class ProbeHirer : public Component {
public:
    static const ComponentType& StaticType();
    const ComponentType& Type() const override { return StaticType(); }
    std::vector<int> hired;
    void Hire(int index) { hired.push_back(index); }
};

/// Derived from ProbeTarget, so a ProbeTarget field may refer to it.
class LoudTarget : public ProbeTarget {
public:
    static const ComponentType& StaticType();
    const ComponentType& Type() const override { return StaticType(); }
};

enum class ProbeMood { Calm, Busy, Frantic };

/// One field of every kind, and a list of every kind.
class ProbeHolder : public Component {
public:
    static const ComponentType& StaticType();
    const ComponentType& Type() const override { return StaticType(); }
    bool flag = false;
    int count = 0;
    float speed = 0.0f;
    std::string title;
    glm::vec2 size{0.0f};
    glm::vec3 offset{0.0f};
    glm::vec4 tint{1.0f};
    Sprite icon;
    Ref<GameObject> target;
    Ref<TextLabel> label;
    Ref<ProbeTarget> probe;
    Template spawn;
    const SicknessObject* sickness = nullptr;
    AnimationCurve bob;
    ColorGradient fade;
    ProbeMood mood = ProbeMood::Calm;

    std::vector<int> counts;
    std::vector<float> speeds;
    std::vector<std::string> lines;
    std::vector<glm::vec2> sizes;
    std::vector<glm::vec3> points;
    std::vector<glm::vec4> tints;
    std::vector<Sprite> icons;
    std::vector<Ref<GameObject>> objects;
    std::vector<Ref<ProbeTarget>> probes;
    std::vector<Template> spawns;
    std::vector<const SicknessObject*> sicknesses;
    std::vector<AnimationCurve> bobs;
    std::vector<ProbeMood> moods;
};

/// Registers the probe types with the TypeRegistry (data_tests does it before any test).
void RegisterProbeTypes();

}  // namespace cs::test

template <>
struct cs::EnumNames<cs::test::ProbeMood> {
    static constexpr std::array<std::string_view, 3> names{"calm", "busy", "frantic"};
};
