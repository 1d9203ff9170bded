#include "platform/services/Haptics.hpp"

#include "platform/services/Log.hpp"

namespace cs {

void Haptics::HeavyImpact() {
    ++heavyImpacts_;
    Log::Info("haptics: heavy impact");
}

}  // namespace cs
