/*
 * Exposes the level's settings as fields, with the runner type as an enum whose names the header's
 * EnumNames specialisation lists in declaration order.
 */
#include "kit/runner/RunnerSetupManager.hpp"

namespace cs {

const ComponentType& RunnerSetupManager::StaticType() {
    using M = RunnerSetupManager;
    static const ComponentType type = DescribeComponent<M>(
        "RunnerSetupManager", {Field<&M::type>("type"), Field<&M::levelDuration>("levelDuration"),
                               Field<&M::oneSecDistance>("oneSecDistance")});
    return type;
}

Routine RunnerSetupManager::TranslationSpeedCalculation() {
    co_await WaitSeconds{1.0};
}

}  // namespace cs
