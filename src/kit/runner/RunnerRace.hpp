#pragma once
#include <string>

#include "platform/routine/Routine.hpp"
#include "platform/scene/Component.hpp"
#include "platform/scene/Ref.hpp"

namespace cs {

class CameraDisplay;

/// Runs a runner level: swings the camera behind the runner, lets the race screen (when there
/// is one) count down while the aim arc shows the way, starts the game at "GO !", and when
/// the level ends (finished or failed) plays the confetti and records the run under the
/// runner's own keys.
class RunnerRace : public Component {
public:
    static const ComponentType& StaticType();
    const ComponentType& Type() const override { return StaticType(); }

    Ref<CameraDisplay> cameraRig;

    /// Saved progress of the runner, apart from everything else the game stores.
    static constexpr const char* kRacesKey = "RunnerRaces";       // races run to their end
    static constexpr const char* kLastKey = "RunnerLastSeconds";  // length of the last one

    void OnFirstFrame() override;
    void OnFrame() override;

private:
    Routine Countdown();

    bool started = false;
    bool finished = false;
    float raceTime = 0.0f;  // seconds of running game
};

}  // namespace cs
