#pragma once
#include <cstdint>

#include "platform/runtime/Runtime.hpp"

namespace cs {

class InputSource;

/// The main loop without a window: fixed frame time, optional scripted input. It owns the loop
/// so game code never writes one.
class HeadlessRunner {
public:
    struct Options {
        double seconds = 10.0;    // game time to run
        float dt = 1.0f / 60.0f;  // seconds per frame, > 0
        // Above dt: each frame takes a time drawn between dt and dtMax, a repeatable sequence
        // from `seed`, as a device that drops frames. Game code must not care.
        float dtMax = 0.0f;
        std::uint64_t seed = 1;
        InputSource* input = nullptr;  // a replayed script or a player of its own; not owned
    };
    struct Result {
        double time = 0.0;         // game time reached
        std::uint64_t frames = 0;  // frames stepped by this run
        bool quitEarly = false;    // the world or the application asked to quit
    };

    HeadlessRunner(Runtime& runtime, Options options) : runtime_(runtime), options_(options) {}

    /// Starts any dormant objects, steps frames until `seconds` have passed or a quit is asked
    /// for, then quits the runtime (components save, the store is flushed).
    Result Run();

private:
    Runtime& runtime_;
    Options options_;
};

}  // namespace cs
