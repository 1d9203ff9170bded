/*
 * Gives physics tests a small scene to build, step and watch. A test adds boxes, walkers and
 * counters through PhysicsFixture, starts the scene through `s`, then advances it with Steps and
 * reads what was reported. Counters made by one fixture write to one shared log, so entries from
 * different objects stay in the order they happened. PhysicsHook lets a test run its own code at
 * such moments, for instance to switch a collider off during its own callback.
 */
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/physics/CharacterMover.hpp"
#include "platform/physics/Collider.hpp"
#include "platform/physics/PhysicsWorld.hpp"
#include "support/CountingComponent.hpp"
#include "support/SceneBuilder.hpp"

namespace cs::test {

/// Runs test code from inside the frame (a driver calling SimpleMove) or a trigger callback.
class PhysicsHook : public Component {
public:
    static const ComponentType& StaticType() {
        static const ComponentType type = DescribeComponent<PhysicsHook>("PhysicsHook", {});
        return type;
    }
    const ComponentType& Type() const override { return StaticType(); }

    std::function<void()> onFrame;
    std::function<void(Collider&)> onEnter;
    std::function<void(Collider&)> onLeave;
    std::function<void(Collider&)> onStay;

    void OnFrame() override {
        // An unset hook is skipped, since calling an empty std::function throws.
        if (onFrame) onFrame();
    }
    void OnTriggerEnter(Collider& other) override {
        if (onEnter) onEnter(other);
    }
    void OnTriggerLeave(Collider& other) override {
        if (onLeave) onLeave(other);
    }
    void OnTriggerStay(Collider& other) override {
        if (onStay) onStay(other);
    }
};

struct PhysicsFixture {
    static constexpr float kStep = 0.02f;  // one frame, one physics step

    SceneBuilder s;
    // Counter hands this pointer to its components, so ClearLog must empty the vector in place: a
    // new vector would leave them writing to the old one.
    std::shared_ptr<std::vector<std::string>> log = std::make_shared<std::vector<std::string>>();

    PhysicsWorld& Physics() { return s.world().Service<PhysicsWorld>(); }

    CountingComponent& Counter(GameObject& o, const std::string& label) {
        return s.Add<CountingComponent>(o, [&](CountingComponent& c) {
            c.label = label;
            c.log = log;
        });
    }
    // `at` is relative to `parent` when one is given; `size` is full edge lengths, so 2 along x
    // reaches 1 either way.
    GameObject& Box(const std::string& name, glm::vec3 at, glm::vec3 size, bool trigger,
                    GameObject* parent = nullptr) {
        GameObject& o = s.Object(name, parent).At(at);
        s.Add<BoxCollider>(o, [&](BoxCollider& b) {
            b.size = size;
            b.isTrigger = trigger;
        });
        return o;
    }
    GameObject& Walker(const std::string& name, glm::vec3 at) {
        GameObject& o = s.Object(name).At(at);
        s.Add<CharacterMover>(o);
        return o;
    }
    void Steps(int n) { s.Frames(n, kStep); }

    /// Only the trigger calls, in order.
    std::vector<std::string> Triggers() const {
        std::vector<std::string> out;
        for (const std::string& e : *log)
            if (e.find(":OnTrigger") != std::string::npos) out.push_back(e);
        return out;
    }
    void ClearLog() { log->clear(); }
};

}  // namespace cs::test
