// The authored clinic's logic frame in full play (the autoplayer at the controls): time per
// frame, its 99th percentile, heap allocations per frame, and what that makes of headless speed.
// The autoplayer's own thinking is taken out of the game's figures and shown on its own.
// With --count-frames N it instead steps N frames from a fixed point for callgrind to count;
// --trace-allocations N prints where N steady frames allocate.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <valgrind/callgrind.h>

#include "support/AllocationCounter.hpp"
#include "support/ClinicPlay.hpp"

namespace cs::bench {
namespace {

using test::ClinicPlay;
using test::FrameRecord;
using test::kFrameDt;
using test::kWarmupSeconds;

constexpr int kSteadyFrames = 60 * 60;  // one game minute a repetition

ClinicPlay& SteadyClinic() {
    static ClinicPlay* play = [] {
        auto* p = new ClinicPlay();
        p->Play(kWarmupSeconds);
        return p;
    }();
    return *play;
}

void BM_ClinicFrame(benchmark::State& state) {
    ClinicPlay& play = SteadyClinic();
    std::vector<double> micros;  // the game's part of each frame; reserved, so it never grows
    micros.reserve(kSteadyFrames);
    // Frames in which objects are made or freed allocate for them (a coin, a book, a patient);
    // the others, most of them, are counted on their own.
    std::uint64_t allocations = 0, frames = 0, quietFrames = 0, quietAllocations = 0;
    std::uint64_t cleanFrames = 0;  // no allocation at all
    double botSeconds = 0.0;
    for (auto _ : state) {
        micros.clear();
        const double botStart = play.Bot().Seconds();
        for (int i = 0; i < kSteadyFrames; ++i) {
            const FrameRecord r = play.StepRecorded();
            micros.push_back(r.micros);
            allocations += r.allocations;
            cleanFrames += r.allocations == 0 ? 1 : 0;
            if (!r.madeOrFreed) {
                ++quietFrames;
                quietAllocations += r.allocations;
            }
        }
        botSeconds += play.Bot().Seconds() - botStart;
        frames += kSteadyFrames;
    }
    std::sort(micros.begin(), micros.end());
    double sum = 0;
    for (double m : micros) sum += m;
    const double mean = sum / static_cast<double>(micros.size());
    const auto perFrame = [](std::uint64_t n, std::uint64_t of) {
        return static_cast<double>(n) / static_cast<double>(std::max<std::uint64_t>(of, 1));
    };
    state.counters["mean_us"] = mean;
    state.counters["p99_us"] = micros[micros.size() * 99 / 100];
    state.counters["worst_us"] = micros.back();
    state.counters["allocs_per_frame"] = perFrame(allocations, frames);
    state.counters["quiet_allocs_per_frame"] = perFrame(quietAllocations, quietFrames);
    state.counters["quiet_frame_share"] = perFrame(quietFrames, frames);
    state.counters["clean_frame_share"] = perFrame(cleanFrames, frames);
    state.counters["x_real_time"] = kFrameDt * 1e6 / mean;
    state.counters["bot_us"] = botSeconds * 1e6 / static_cast<double>(frames);
    state.SetItemsProcessed(static_cast<std::int64_t>(frames));
}
BENCHMARK(BM_ClinicFrame)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);

/// Steps `frames` frames inside callgrind's instrumentation only: the set-up is not counted.
int CountFrames(int frames) {
    CALLGRIND_STOP_INSTRUMENTATION;
    // A short warm-up keeps the run under valgrind brief; the frames are the same every run.
    ClinicPlay play;
    play.Play(120.0);
    CALLGRIND_START_INSTRUMENTATION;
    CALLGRIND_ZERO_STATS;
    for (int i = 0; i < frames; ++i) play.Step();
    CALLGRIND_STOP_INSTRUMENTATION;  // the dump at exit holds these frames only
    std::printf("stepped %d frames\n", frames);
    return 0;
}

/// Prints the call stack of every allocation the game's frames make after the warm-up, each
/// frame closed by a line saying whether it made or freed objects.
int TraceFrames(int frames) {
    ClinicPlay& play = SteadyClinic();
    for (int i = 0; i < frames; ++i) {
        test::TraceAllocations(true);
        const FrameRecord r = play.StepRecorded();
        test::TraceAllocations(false);
        std::fprintf(stderr, "== frame %d %s, %llu allocations\n", i,
                     r.madeOrFreed ? "made or freed objects" : "quiet",
                     static_cast<unsigned long long>(r.allocations));
    }
    return 0;
}

}  // namespace
}  // namespace cs::bench

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--count-frames") == 0)
        return cs::bench::CountFrames(std::atoi(argv[2]));
    if (argc == 3 && std::strcmp(argv[1], "--trace-allocations") == 0)
        return cs::bench::TraceFrames(std::atoi(argv[2]));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
