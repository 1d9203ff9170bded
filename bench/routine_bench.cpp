// Per-frame cost of routines and tweens against hand-written loops doing the same work, and the
// heap allocations they make per frame in steady state.
#include <algorithm>
#include <chrono>
#include <coroutine>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <functional>
#include <map>
#include <new>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "platform/scene/Component.hpp"
#include "platform/scene/GameObject.hpp"
#include "platform/scene/World.hpp"
#include "platform/tween/TweenSystem.hpp"
#include "support/AllocationCounter.hpp"

namespace cs {
namespace {

// Measures World's routines and TweenSystem's float tweens beside plain loops that do equal work,
// so the reported figures can be read as overhead. Routines are compared with a vector of
// callbacks and with bare coroutines resumed from a list; tweens with a loop over plain structs,
// once writing directly and once through a function pointer. Set-up stays outside the timed loops.
// RatioReporter stores times by benchmark name while the runs are reported, and main divides them
// afterwards, so the names in main must match the registrations exactly. Routine counts are split
// over hosts by integer division and should be multiples of 100.
constexpr int kRoutinesPerHost = 100;  // a realistic spread over components
constexpr int kTweens = 10'000;
constexpr float kDt = 1.0f / 60.0f;
constexpr float kLongDuration = 1e6f;  // never completes while measured

struct RoutineHost : Component {
    static const ComponentType& StaticType() {
        static const ComponentType t = DescribeComponent<RoutineHost>("BenchRoutineHost", {});
        return t;
    }
    const ComponentType& Type() const override { return StaticType(); }
    std::uint64_t ticks = 0;
    // All routines of one host bump the same counter. The loop has no exit, so the number of
    // running routines stays constant while frames are timed.
    Routine EveryFrame() {
        for (;;) {
            ++ticks;
            co_await NextFrame{};
        }
    }
};

/// Counts allocations across the measured frames and reports them per frame.
struct AllocationScope {
    explicit AllocationScope(benchmark::State& s) : state(s) {}
    benchmark::State& state;
    // The qualifier is needed because the enclosing struct has the same name.
    test::AllocationScope scope;
    // The figure is written on destruction, when the iteration count is final. Callers therefore
    // put this object in an inner block that closes right after the timed loop, before later code
    // can add allocations. 500 allocations over 1,000 frames read as 0.5.
    ~AllocationScope() {
        state.counters["allocs_per_frame"] =
            static_cast<double>(scope.Count()) / static_cast<double>(state.iterations());
    }
};

/// A world whose components each start `kRoutinesPerHost` routines that wait for every frame.
struct RoutineWorld {
    World world;
    std::vector<RoutineHost*> hosts;
    // 100,000 routines make 1,000 hosts and 1,000 make 10. A remainder is dropped: 250 would give
    // 2 hosts and 200 routines.
    explicit RoutineWorld(int routines) {
        for (int i = 0; i < routines / kRoutinesPerHost; ++i) {
            GameObject& o = world.CreateObject("Host" + std::to_string(i));
            hosts.push_back(
                static_cast<RoutineHost*>(&o.AddComponent(std::make_unique<RoutineHost>())));
        }
        world.Start();
        for (RoutineHost* h : hosts)
            for (int i = 0; i < kRoutinesPerHost; ++i) h->StartRoutine(h->EveryFrame());
        // These frames run before an AllocationScope exists, so start-up allocations are not
        // counted.
        for (int i = 0; i < 3; ++i) world.Step(kDt);  // reach steady state
    }
    // Summing the counters gives the benchmarks a result to hand to DoNotOptimize, which keeps the
    // increments observable.
    std::uint64_t Ticks() const {
        std::uint64_t ticks = 0;
        for (const RoutineHost* h : hosts) ticks += h->ticks;
        return ticks;
    }
};

// Times the whole World::Step, not just the resumption of routines, so the step's other work is in
// the figure too.
void BM_Routines_NextFrame(benchmark::State& state) {
    const int kRoutines = static_cast<int>(state.range(0));
    RoutineWorld routines(kRoutines);
    {
        AllocationScope allocations{state};
        for (auto _ : state) routines.world.Step(kDt);
    }
    benchmark::DoNotOptimize(routines.Ticks());
    state.counters["routines"] = static_cast<double>(routines.world.Routines().RunningCount());
    state.SetItemsProcessed(state.iterations() * kRoutines);
}

void BM_Baseline_CallbackVector(benchmark::State& state) {
    const int kRoutines = static_cast<int>(state.range(0));
    const int kRoutineHosts = kRoutines / kRoutinesPerHost;
    // The same work by hand: one counter bump per callback, once per frame.
    std::vector<std::uint64_t> ticks(kRoutineHosts, 0);
    std::vector<std::function<void()>> callbacks;
    callbacks.reserve(kRoutines);
    for (int i = 0; i < kRoutines; ++i) {
        // The pointer stays valid because ticks is never resized after construction.
        std::uint64_t* t = &ticks[i / kRoutinesPerHost];
        callbacks.emplace_back([t] { ++*t; });
    }
    for (auto _ : state) {
        for (auto& c : callbacks) c();
        // Makes the compiler treat the counters as read here, so it cannot merge the increments of
        // several frames into one.
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(ticks.data());
    state.SetItemsProcessed(state.iterations() * kRoutines);
}

// The floor for any coroutine scheduler: resuming bare coroutines from a list, no checks.
struct BareTask {
    struct promise_type {
        // Must be set before the first resume, since BareNextFrame dereferences it when the
        // coroutine suspends.
        std::vector<std::coroutine_handle<promise_type>>* list = nullptr;
        BareTask get_return_object() {
            return {std::coroutine_handle<promise_type>::from_promise(*this)};
        }
        // The body does not run on creation. That leaves BareLoop time to fill in the promise's
        // list pointer first.
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() noexcept {}
        void unhandled_exception() noexcept { std::terminate(); }
    };
    // A plain handle with no destructor: dropping a BareTask does not free the coroutine, and
    // whoever holds the handle must destroy it.
    std::coroutine_handle<promise_type> handle;
};
struct BareNextFrame {
    bool await_ready() const noexcept { return false; }
    // Queues the coroutine for the next frame. Returning void keeps it suspended and hands control
    // back to the loop in BareLoop::Frame.
    void await_suspend(std::coroutine_handle<BareTask::promise_type> h) const {
        h.promise().list->push_back(h);
    }
    void await_resume() const noexcept {}
};
BareTask BareEveryFrame(std::uint64_t* ticks) {
    for (;;) {
        ++*ticks;
        co_await BareNextFrame{};
    }
}

/// `count` bare coroutines, each bumping its host's counter and waiting for the next frame.
struct BareLoop {
    std::vector<std::uint64_t> ticks;
    std::vector<std::coroutine_handle<BareTask::promise_type>> list, scratch;
    // The count must be a multiple of 100 so that each index has a counter: 100,000 coroutines get
    // 1,000 counters, and the last one, 99,999, uses number 999.
    explicit BareLoop(int count) : ticks(static_cast<std::size_t>(count / kRoutinesPerHost), 0) {
        for (int i = 0; i < count; ++i) {
            BareTask t = BareEveryFrame(&ticks[static_cast<std::size_t>(i / kRoutinesPerHost)]);
            t.handle.promise().list = &list;
            list.push_back(t.handle);
        }
        // Runs each body up to its first wait. It also grows the second vector to full size, so
        // later frames swap two vectors that already have room and do not allocate.
        Frame();
    }
    // Between frames each coroutine is suspended and stands in list exactly once, while scratch is
    // empty, so each is destroyed once.
    ~BareLoop() {
        for (auto h : list) h.destroy();
    }
    // The promises hold the address of this object's list, and a copy would destroy the same
    // handles a second time.
    BareLoop(const BareLoop&) = delete;
    BareLoop& operator=(const BareLoop&) = delete;
    void Frame() {
        // Resumed coroutines push themselves onto list, so the walk goes over scratch. Walking
        // list itself would break when it reallocates, and would never reach an end.
        scratch.swap(list);
        list.clear();
        for (auto h : scratch) h.resume();
        scratch.clear();
    }
};

void BM_Floor_BareCoroutineLoop(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    BareLoop bare(count);
    for (auto _ : state) bare.Frame();
    state.SetItemsProcessed(state.iterations() * count);
}

// A walk of 100,000 waits is bound by the shared cache and memory, which other work on the
// machine takes and gives back from one second to the next; measured one after the other, the
// two loops can meet different machines. Here they run in alternating batches of frames, so
// both meet the same one: the per-batch ratio is the figure that does not depend on the load.
void BM_Routines_PairedWithBare(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    // Each iteration times 8 frames of one loop and then 8 of the other.
    constexpr int kBatch = 8;
    const int count = static_cast<int>(state.range(0));
    RoutineWorld routines(count);
    BareLoop bare(count);
    std::vector<double> ratios;
    ratios.reserve(1 << 16);
    double oursTotal = 0.0, bareTotal = 0.0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        for (int i = 0; i < kBatch; ++i) routines.world.Step(kDt);
        const auto t1 = Clock::now();
        for (int i = 0; i < kBatch; ++i) bare.Frame();
        const auto t2 = Clock::now();
        const double ours = std::chrono::duration<double>(t1 - t0).count();
        const double floor = std::chrono::duration<double>(t2 - t1).count();
        oursTotal += ours;
        bareTotal += floor;
        if (floor > 0.0) ratios.push_back(ours / floor);
        // The manual time covers both batches, 16 frames in all, so the per-frame costs are read
        // from the counters below instead.
        state.SetIterationTime(ours + floor);
    }
    benchmark::DoNotOptimize(routines.Ticks());
    const double frames = static_cast<double>(state.iterations()) * kBatch;
    // Seconds over all frames, turned into microseconds: 4 s over 1,000 iterations is 8,000
    // frames, or 500 us each.
    state.counters["ours_us"] = oursTotal / frames * 1e6;
    state.counters["bare_us"] = bareTotal / frames * 1e6;
    if (!ratios.empty()) {
        auto mid = ratios.begin() + static_cast<std::ptrdiff_t>(ratios.size() / 2);
        // Only the middle element has to be in place, so a full sort is not needed. With 10 ratios
        // this picks index 5, the sixth smallest.
        std::nth_element(ratios.begin(), mid, ratios.end());
        state.counters["ratio"] = *mid;
    }
}

// The context must point to a live float. The tweens and the setter loop pass addresses into a
// vector that keeps its size.
void SetValue(void* context, float value) {
    *static_cast<float*>(context) = value;
}

void BM_Tweens_Float(benchmark::State& state) {
    World world;
    GameObject& owner = world.CreateObject("Owner");
    world.Start();
    std::vector<float> values(kTweens, 0.0f);
    for (int i = 0; i < kTweens; ++i)
        world.Tweens().Float(owner, 0.0f, 1.0f, kLongDuration, &SetValue, &values[i]);
    for (int i = 0; i < 3; ++i) world.Step(kDt);
    {
        AllocationScope allocations{state};
        // Advances the tweens alone, without the rest of a world step, unlike the routine
        // benchmark.
        for (auto _ : state) world.Tweens().Advance(kDt);
    }
    benchmark::DoNotOptimize(values.data());
    // Shows whether all 10,000 tweens were still running at the end; finished ones would make the
    // frames cheaper.
    state.counters["tweens"] = static_cast<double>(world.Tweens().ActiveCount());
    state.SetItemsProcessed(state.iterations() * kTweens);
}

void BM_Baseline_FloatLoop(benchmark::State& state) {
    struct Plain {
        float from = 0.0f, to = 1.0f, duration = kLongDuration, elapsed = 0.0f;
    };
    std::vector<Plain> tweens(kTweens);
    std::vector<float> values(kTweens, 0.0f);
    for (auto _ : state) {
        for (int i = 0; i < kTweens; ++i) {
            Plain& t = tweens[i];
            t.elapsed += kDt;
            const float linear = std::min(t.elapsed / t.duration, 1.0f);
            // Halfway through, linear 0.5 gives 1 - 0.5 * 0.5 = 0.75.
            const float eased = 1.0f - (1.0f - linear) * (1.0f - linear);  // OutQuad
            values[i] = t.from + (t.to - t.from) * eased;
        }
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(values.data());
    state.SetItemsProcessed(state.iterations() * kTweens);
}

// The argument becomes part of the run's name, as in BM_Routines_NextFrame/100000. Benchmarks that
// main compares share one time unit, because the stored times are in the unit chosen here.
BENCHMARK(BM_Routines_NextFrame)->Arg(100'000)->Arg(1'000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Baseline_CallbackVector)->Arg(100'000)->Arg(1'000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Floor_BareCoroutineLoop)->Arg(100'000)->Arg(1'000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Routines_PairedWithBare)->Arg(100'000)->UseManualTime()->Unit(benchmark::kMicrosecond);
void BM_Floor_FloatLoopThroughSetter(benchmark::State& state) {
    // The plain loop again, but setting each value through the same kind of setter a tween calls.
    struct Plain {
        float from = 0.0f, to = 1.0f, duration = kLongDuration, elapsed = 0.0f;
        // Called through a pointer for each value, so the difference from BM_Baseline_FloatLoop is
        // the price of the setter.
        void (*set)(void*, float) = &SetValue;
        void* context = nullptr;
    };
    std::vector<Plain> tweens(kTweens);
    std::vector<float> values(kTweens, 0.0f);
    for (int i = 0; i < kTweens; ++i) tweens[i].context = &values[i];
    for (auto _ : state) {
        for (Plain& t : tweens) {
            t.elapsed += kDt;
            const float linear = std::min(t.elapsed / t.duration, 1.0f);
            const float eased = 1.0f - (1.0f - linear) * (1.0f - linear);
            t.set(t.context, t.from + (t.to - t.from) * eased);
        }
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(values.data());
    state.SetItemsProcessed(state.iterations() * kTweens);
}

BENCHMARK(BM_Tweens_Float)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Baseline_FloatLoop)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Floor_FloatLoopThroughSetter)->Unit(benchmark::kMicrosecond);

/// The console output, plus the ratios of each system to its baseline at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    // Repeated runs share one name, so each overwrites the last, and the median, reported after
    // them, is what remains.
    void ReportRuns(const std::vector<Run>& runs) override {
        // A single run, or the median when repeated.
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Iteration || r.aggregate_name == "median")
                times_[r.run_name.str()] = r.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    void Ratio(const char* label, const std::string& system, const std::string& baseline,
               double aim) const {
        const auto a = times_.find(system), b = times_.find(baseline);
        // Prints nothing when either benchmark did not run, for example under a filter, or when
        // the baseline time is zero.
        if (a == times_.end() || b == times_.end() || b->second <= 0.0) return;
        // 30 us against 20 us prints 1.50x, which still meets an aim of 1.5.
        const double ratio = a->second / b->second;
        std::printf("%s: %.2fx the hand-written loop (aim <= %.1fx) %s\n", label, ratio, aim,
                    ratio <= aim ? "ok" : "MISSED");
    }

private:
    std::map<std::string, double> times_;
};

}  // namespace
}  // namespace cs

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // Initialize has removed the flags it knows, so anything left over ends the program before a
    // benchmark runs.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    cs::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.Ratio("routines, 100,000 waiting for the next frame", "BM_Routines_NextFrame/100000",
                   "BM_Baseline_CallbackVector/100000", 2.0);
    reporter.Ratio("routines, 1,000 waiting for the next frame", "BM_Routines_NextFrame/1000",
                   "BM_Baseline_CallbackVector/1000", 2.0);
    reporter.Ratio("  floor: bare coroutines, 100,000", "BM_Floor_BareCoroutineLoop/100000",
                   "BM_Baseline_CallbackVector/100000", 2.0);
    reporter.Ratio("tweens, 10,000 floats", "BM_Tweens_Float", "BM_Baseline_FloatLoop", 1.5);
    reporter.Ratio("  floor: the plain loop through a setter", "BM_Floor_FloatLoopThroughSetter",
                   "BM_Baseline_FloatLoop", 1.5);
    // Leaves the setter's cost out of the comparison, so what remains is the tween system's own
    // bookkeeping.
    reporter.Ratio("tweens against the loop through a setter", "BM_Tweens_Float",
                   "BM_Floor_FloatLoopThroughSetter", 1.5);
    benchmark::Shutdown();
    // A missed aim is only printed; the exit code stays 0.
    return 0;
}
