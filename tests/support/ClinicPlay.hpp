#pragma once
// The authored clinic in full play: the autoplayer drives it through input, from a fresh save in
// memory, so a frame here is the frame a player's game runs (minus the window).
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>

#include <valgrind/callgrind.h>

#include "app/GameTypes.hpp"
#include "bot/Autoplayer.hpp"
#include "data/ContentLibrary.hpp"
#include "platform/anim/AnimatorController.hpp"
#include "platform/input/Input.hpp"
#include "platform/runtime/Runtime.hpp"
#include "platform/scene/World.hpp"
#include "platform/services/Log.hpp"
#include "support/AllocationCounter.hpp"

namespace cs::test {

inline constexpr float kFrameDt = 1.0f / 60.0f;
/// Game seconds of play before a steady state: the tutorial done, the second room bought and
/// assistants hired (the bot needs about five minutes), then a while of plain business.
inline constexpr double kWarmupSeconds = 600.0;

/// The autoplayer behind a counter: the time and allocations of its own thinking, so a bench
/// can tell the game's frame from the stand-in player's.
class CountedBot final : public InputSource {
public:
    void Pump(Input& input, World& world) override {
        const std::uint64_t allocations = AllocationsOnThisThread();
        const auto start = std::chrono::steady_clock::now();
        CALLGRIND_TOGGLE_COLLECT;  // under callgrind, the count is the game's alone
        const bool tracing = TraceAllocations(false);
        bot_.Pump(input, world);
        TraceAllocations(tracing);
        CALLGRIND_TOGGLE_COLLECT;
        seconds_ += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        allocations_ += AllocationsOnThisThread() - allocations;
    }
    const Autoplayer& Bot() const { return bot_; }
    double Seconds() const { return seconds_; }
    std::uint64_t Allocations() const { return allocations_; }

private:
    Autoplayer bot_;
    double seconds_ = 0.0;
    std::uint64_t allocations_ = 0;
};

/// Counts objects freed, so a frame that made or freed objects can be told from one that did not.
struct DestroyCounter final : WorldSystem {
    std::uint64_t destroyed = 0;
    void OnObjectDestroyed(GameObject&) override { ++destroyed; }
};

/// One frame as the game saw it, the autoplayer's own thinking taken out.
struct FrameRecord {
    double micros = 0.0;
    std::uint64_t allocations = 0;
    bool madeOrFreed = false;  // objects were instantiated or destroyed (a coin, a book, a patient)
    /// Objects alive at the frame's end plus those it freed: the most it can have held at once.
    std::size_t objectsHigh = 0;
};

class ClinicPlay {
public:
    explicit ClinicPlay(std::uint64_t seed = 5)
        : runtime_(RuntimeOptions{.saveDir = {}, .seed = seed}) {
        static const bool registered = (RegisterGameTypes(), true);
        (void)registered;
        Log::SetQuiet(true);
        const std::filesystem::path content = COUCHSIDE_SOURCE_DIR "/content";
        AnimatorController::SetContentRoot(content);
        library_.emplace(runtime_.GetWorld(), content);
        const LoadResult loaded = library_->LoadScene(content / "clinic/clinic.scene.json");
        if (!loaded) {
            std::fprintf(stderr, "clinic: %s\n", loaded.error.c_str());
            std::abort();
        }
        runtime_.GetInput().SetSource(&bot_);
        runtime_.GetWorld().Start();
        runtime_.GetWorld().SetMaxFixedStepsPerFrame(0);  // as the headless game runs
        runtime_.GetWorld().AddSystem(destroys_);
    }
    ~ClinicPlay() {
        runtime_.GetWorld().RemoveSystem(destroys_);
        runtime_.GetInput().SetSource(nullptr);
    }

    World& GetWorld() { return runtime_.GetWorld(); }
    void Step() { runtime_.GetWorld().Step(kFrameDt); }
    void Play(double seconds) {
        for (int i = 0; i < static_cast<int>(seconds / kFrameDt); ++i) Step();
    }
    const CountedBot& Bot() const { return bot_; }

    FrameRecord StepRecorded() {
        World& world = runtime_.GetWorld();
        const double bot = bot_.Seconds();
        const std::uint64_t botAllocations = bot_.Allocations();
        const std::size_t objects = world.ObjectCount();
        const std::uint64_t destroyed = destroys_.destroyed;
        const std::uint64_t allocations = AllocationsOnThisThread();
        const auto start = std::chrono::steady_clock::now();
        Step();
        const auto end = std::chrono::steady_clock::now();
        FrameRecord r;
        r.micros = std::chrono::duration<double, std::micro>(end - start).count() -
                   (bot_.Seconds() - bot) * 1e6;
        r.allocations =
            AllocationsOnThisThread() - allocations - (bot_.Allocations() - botAllocations);
        r.madeOrFreed = objects != world.ObjectCount() || destroyed != destroys_.destroyed;
        r.objectsHigh =
            world.ObjectCount() + static_cast<std::size_t>(destroys_.destroyed - destroyed);
        return r;
    }

private:
    // The library goes last: components point at the assets it owns.
    std::optional<ContentLibrary> library_;
    CountedBot bot_;
    DestroyCounter destroys_;
    Runtime runtime_;
};

}  // namespace cs::test
