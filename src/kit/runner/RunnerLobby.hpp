#pragma once
#include <string>

#include "platform/scene/Component.hpp"

namespace cs {

/// The runner's lobby: its race button closes the start panel of the race screen and loads the
/// level, which the race screen (kept across the load) counts down into.
class RunnerLobby : public Component {
public:
    static const ComponentType& StaticType();
    const ComponentType& Type() const override { return StaticType(); }

    std::string levelScene;  // content path of the level, "runner/track.scene.json"

    void Race();
};

}  // namespace cs
