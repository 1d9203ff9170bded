// An animation controller file.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/PlatformTypes.hpp"
#include "platform/anim/AnimatorController.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool registered = (cs::RegisterPlatformTypes(), true);  // the state hooks
    (void)registered;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const cs::AnimatorController::LoadResult r = cs::AnimatorController::Parse(text, "fuzz.json");
    // Exactly one of a controller or a message.
    if (static_cast<bool>(r.controller) == !r.error.empty()) __builtin_trap();
    return 0;
}
