// An input script (--input): timed pointer, key and application events.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/input/InputScript.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::string error;
    const auto script = cs::InputScript::Parse(text, error);
    if (static_cast<bool>(script) == !error.empty()) __builtin_trap();
    if (!script) return 0;
    // What the parser accepts is safe to replay: finite, non-negative, in time order.
    double last = 0.0;
    for (const cs::InputScript::Event& e : script->Events()) {
        if (!std::isfinite(e.t) || e.t < last || !std::isfinite(e.position.x) ||
            !std::isfinite(e.position.y))
            __builtin_trap();
        last = e.t;
    }
    return 0;
}
