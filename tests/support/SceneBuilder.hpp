#pragma once
#include <functional>
#include <memory>
#include <string>

#include <glm/vec3.hpp>

#include "platform/runtime/Runtime.hpp"
#include "platform/scene/GameObject.hpp"
#include "platform/scene/World.hpp"

namespace cs::test {

/// Fixtures in a few lines:
///   SceneBuilder s;
///   auto& player = s.Object("Player").Tag("Player").At({0, 0, -5}).Get();
///   auto& pd = s.Add<PlayerDisplay>(player, [](PlayerDisplay& p) { p.walkSpeed = 4; });
///   s.Start();
///   s.Frames(30);
class SceneBuilder {
public:
    static constexpr float kFrame = 1.0f / 60.0f;

    class ObjectBuilder {
    public:
        ObjectBuilder(GameObject& o) : object_(&o) {}
        ObjectBuilder& Tag(std::string tag) {
            object_->SetTag(std::move(tag));
            return *this;
        }
        ObjectBuilder& At(glm::vec3 p) {
            object_->SetLocalPosition(p);
            return *this;
        }
        ObjectBuilder& Euler(glm::vec3 degrees) {
            object_->SetLocalEuler(degrees);
            return *this;
        }
        ObjectBuilder& Scale(glm::vec3 s) {
            object_->SetLocalScale(s);
            return *this;
        }
        ObjectBuilder& Inactive() {
            object_->SetActive(false);
            return *this;
        }
        GameObject& Get() const { return *object_; }
        operator GameObject&() const { return *object_; }

    private:
        GameObject* object_;
    };

    explicit SceneBuilder(RuntimeOptions options = {});
    ~SceneBuilder();

    ObjectBuilder Object(std::string name, GameObject* parent = nullptr);
    /// A template tree root: copied by Instantiate, never live.
    ObjectBuilder TemplateObject(std::string name);

    template <class T>
    T& Add(GameObject& object, const std::function<void(T&)>& setup = {}) {
        // Set fields before adding, so a live object's creation sees them.
        auto component = std::make_unique<T>();
        if (setup) setup(*component);
        return static_cast<T&>(object.AddComponent(std::move(component)));
    }

    /// Brings the scene to life (creation, then activation) as loading does.
    void Start() { world().Start(); }
    void Frames(int n, float dt = kFrame);
    /// Runs whole frames until `seconds` of game time have passed.
    void Seconds(double seconds, float dt = kFrame);

    Runtime& runtime() { return *runtime_; }
    World& world() { return runtime_->GetWorld(); }
    Input& input() { return runtime_->GetInput(); }

private:
    std::unique_ptr<Runtime> runtime_;
};

}  // namespace cs::test
