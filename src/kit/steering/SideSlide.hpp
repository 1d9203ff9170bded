#pragma once
#include <algorithm>

#include "platform/scene/GameObject.hpp"
#include "platform/services/GameSession.hpp"

namespace cs {

/// What the two sideways controllers share: the running gate and the lane they slide in.
struct SideSlide {
    static constexpr float kCorridor = 2.5f;  // half width of the lane, metres

    static bool Running() { return GameSession::current && GameSession::current->IsGameRunning(); }
    /// Moves `o` along world x by `dx`, kept within the lane.
    static void Slide(GameObject& o, float dx) {
        glm::vec3 p = o.Position();
        p.x = std::clamp(p.x + dx, -kCorridor, kCorridor);
        o.SetPosition(p);
    }
};

}  // namespace cs
