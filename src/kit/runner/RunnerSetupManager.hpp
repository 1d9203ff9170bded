#pragma once
#include <array>
#include <string_view>

#include "platform/routine/Routine.hpp"
#include "platform/scene/Component.hpp"

namespace cs {

/// Settings of a runner level; the kit holds them and nothing reads them yet.
class RunnerSetupManager : public Component {
public:
    static const ComponentType& StaticType();
    const ComponentType& Type() const override { return StaticType(); }

    enum class RunnerType { Classic, SplineRunner };  // SplineRunner follows a path

    RunnerType type = RunnerType::Classic;
    float levelDuration = 0.0f;   // seconds
    float oneSecDistance = 0.0f;  // metres covered in one second

    /// Waits one second and ends.
    Routine TranslationSpeedCalculation();
};

template <>
struct EnumNames<RunnerSetupManager::RunnerType> {
    static constexpr std::array<std::string_view, 2> names{"Classic", "SplineRunner"};
};

}  // namespace cs
