#pragma once
#include <cstdint>

namespace cs {

/// Frame time, elapsed time and the fixed step, in seconds of game time.
struct Time {
    float deltaTime = 0.0f;        // this frame's step
    double time = 0.0;             // elapsed game time at the current frame
    float fixedDeltaTime = 0.02f;  // one physics step
    double fixedTime = 0.0;        // elapsed time of the fixed steps run so far
    std::uint64_t frame = 0;       // frames completed
    double heldTime = 0.0;         // time the world stood held (paused by the player)
    bool inFixedStep = false;      // deltaTime reads fixedDeltaTime while true

    /// The step to use now: the fixed step inside fixed callbacks, the frame time otherwise.
    float Delta() const { return inFixedStep ? fixedDeltaTime : deltaTime; }
};

}  // namespace cs
