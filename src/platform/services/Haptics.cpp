#include "platform/services/Haptics.hpp"

namespace cs {
namespace {
// Long enough to be felt through a case, short enough not to buzz.
constexpr float kHeavyStrength = 1.0f;
constexpr int kHeavyMilliseconds = 40;
}  // namespace

void Haptics::HeavyImpact() {
    if (!enabled_) return;
    ++heavyImpacts_;
    if (backend_) backend_->Pulse(kHeavyStrength, kHeavyMilliseconds);
}

}  // namespace cs
