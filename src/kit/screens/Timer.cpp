/*
 * Adds up frame times while a session is running and writes the total to a label.
 */
#include "kit/screens/Timer.hpp"

#include <string>

#include "platform/scene/World.hpp"
#include "platform/services/GameSession.hpp"
#include "platform/ui/UiElements.hpp"

namespace cs {

const ComponentType& Timer::StaticType() {
    static const ComponentType type = DescribeComponent<Timer>(
        "Timer", {Field<&Timer::timerText>("timerText"), Field<&Timer::time>("time")});
    return type;
}

void Timer::OnFirstFrame() {
    // Discards any value a scene has set for the field.
    time = 0.0f;
}

void Timer::OnFrame() {
    if (!GameSession::current || !GameSession::current->IsGameRunning()) return;
    time += GetWorld().GetTime().deltaTime;
    // The cast drops the fraction, so 59.9 shows as 59.
    if (timerText) timerText->text = std::to_string(static_cast<long long>(time));
}

}  // namespace cs
