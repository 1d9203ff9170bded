#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/scene/Component.hpp"

namespace cs::test {

/// Records every call it receives, in order, as "label:Hook" (trigger calls add ":otherName").
/// Several counters can share one log to pin the order across components.
class CountingComponent : public Component {
public:
    static const ComponentType& StaticType();
    const ComponentType& Type() const override { return StaticType(); }

    std::string label = "c";
    std::shared_ptr<std::vector<std::string>> log = std::make_shared<std::vector<std::string>>();

    void OnCreate() override { Record("OnCreate"); }
    void OnActivate() override { Record("OnActivate"); }
    void OnDeactivate() override { Record("OnDeactivate"); }
    void OnFirstFrame() override { Record("OnFirstFrame"); }
    void OnFrame() override { Record("OnFrame"); }
    void OnLateFrame() override { Record("OnLateFrame"); }
    void OnFixedStep() override { Record("OnFixedStep"); }
    void OnIkPass() override { Record("OnIkPass"); }
    void OnTriggerEnter(Collider& other) override;
    void OnTriggerLeave(Collider& other) override;
    void OnApplicationPause(bool paused) override { Record(paused ? "OnPause" : "OnResume"); }
    void OnApplicationQuit() override { Record("OnQuit"); }

    /// Number of entries "label:hook".
    int Count(const std::string& hook) const;
    void Record(const std::string& hook) { log->push_back(label + ":" + hook); }
};

}  // namespace cs::test
