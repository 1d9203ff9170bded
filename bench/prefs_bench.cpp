// The cost of one store write on the frame's thread while the writer commits, syncs and
// checkpoints beside it (median and worst of each batch of 10,000 writes); how long a write
// takes to be committed (from then on a kill cannot lose it); and what a pause or a quit costs
// the frame's thread while another program holds a read transaction on the store.
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include "platform/prefs/SqlitePrefs.hpp"

namespace cs {
namespace {
namespace fs = std::filesystem;

constexpr int kWrites = 10'000;

fs::path BenchDir(const char* name) {
    return fs::temp_directory_path() / ("cs-prefs-bench-" + std::to_string(getpid()) + "-" + name);
}

struct Figures {
    double median = 0, p99 = 0, worst = 0;
    int overOneMs = 0;
    int overFiftyUs = 0;
};

/// Times `steps` calls of `step(i)`, sleeping `gap` between them.
template <class Step>
Figures TimeSteps(int steps, std::chrono::microseconds gap, Step&& step) {
    using Clock = std::chrono::steady_clock;
    std::vector<double> micros;
    micros.reserve(static_cast<std::size_t>(steps));
    for (int i = 0; i < steps; ++i) {
        const auto start = Clock::now();
        step(i);
        micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
        if (gap.count() > 0) std::this_thread::sleep_for(gap);
    }
    std::sort(micros.begin(), micros.end());
    const auto slow =
        std::count_if(micros.begin(), micros.end(), [](double us) { return us > 1000.0; });
    const auto over50 =
        std::count_if(micros.begin(), micros.end(), [](double us) { return us > 50.0; });
    return {micros[micros.size() / 2], micros[micros.size() * 99 / 100], micros.back(),
            static_cast<int>(slow), static_cast<int>(over50)};
}

/// Times `writes` writes to a handful of keys, ints and floats alternating, sleeping `gap`
/// between them (zero: back to back, the checkpoints' worst case).
Figures TimeWrites(PrefsStore& store, int writes, std::chrono::microseconds gap) {
    static const std::string keys[] = {"money",  "level",  "patients", "fill",
                                       "volume", "couch0", "couch1",   "tutorial"};
    return TimeSteps(writes, gap, [&](int i) {
        const std::string& key = keys[static_cast<std::size_t>(i) % std::size(keys)];
        if (i % 2 == 0)
            store.SetInt(key, i);
        else
            store.SetFloat(key, static_cast<float>(i) * 0.5f);
    });
}

void RunWrites(benchmark::State& state, std::chrono::microseconds gap, const char* name) {
    const fs::path dir = BenchDir(name);
    fs::remove_all(dir);
    std::string message;
    auto store = SqlitePrefs::Open(dir, message);
    if (!message.empty()) state.SkipWithError(message.c_str());
    Figures worstBatch;
    for (auto _ : state) {
        const Figures f = TimeWrites(*store, kWrites, gap);
        worstBatch.median = std::max(worstBatch.median, f.median);
        worstBatch.p99 = std::max(worstBatch.p99, f.p99);
        worstBatch.worst = std::max(worstBatch.worst, f.worst);
        worstBatch.overOneMs += f.overOneMs;
        worstBatch.overFiftyUs += f.overFiftyUs;
    }
    state.counters["median_us"] = worstBatch.median;
    state.counters["p99_us"] = worstBatch.p99;
    state.counters["worst_us"] = worstBatch.worst;
    state.counters["over_1ms"] = worstBatch.overOneMs;
    state.counters["over_50us"] = worstBatch.overFiftyUs;
    if (auto* sqlite = dynamic_cast<SqlitePrefs*>(store.get()); sqlite && sqlite->Writer())
        state.counters["checkpoints"] = static_cast<double>(sqlite->Writer()->Checkpoints());
    std::error_code ec;
    state.counters["log_kib"] =
        static_cast<double>(fs::file_size(dir / "progress.db-wal", ec)) / 1024.0;
    std::printf(
        "%s: median %.1f us, p99 %.1f us, worst %.1f us per write, %d over 50 us, %d over 1 ms "
        "(aim: none over 50 us)\n",
        name, worstBatch.median, worstBatch.p99, worstBatch.worst, worstBatch.overFiftyUs,
        worstBatch.overOneMs);
    store.reset();
    fs::remove_all(dir);
}

// Back to back: the log grows as fast as it can and checkpoints run continuously beside it.
void BM_PrefsWrite_BackToBack(benchmark::State& state) {
    RunWrites(state, std::chrono::microseconds(0), "back-to-back");
}

// Writes spaced out (microseconds in the argument): still far more often than a game saves.
void BM_PrefsWrite_Paced(benchmark::State& state) {
    const std::string name = "paced " + std::to_string(state.range(0)) + " us";
    RunWrites(state, std::chrono::microseconds(state.range(0)), name.c_str());
}

// The machine's own floor for the paced writes: the same loop and pacing timing a step that only
// stores an int. What it shows (an interrupt, the host taking the processor) happens to a write
// on the frame's thread just as well, whatever the store does.
void BM_PrefsWrite_PacedFloor(benchmark::State& state) {
    volatile int sink = 0;
    Figures worst;
    for (auto _ : state) {
        const Figures f =
            TimeSteps(kWrites, std::chrono::microseconds(state.range(0)), [&](int i) { sink = i; });
        worst.p99 = std::max(worst.p99, f.p99);
        worst.worst = std::max(worst.worst, f.worst);
        worst.overFiftyUs += f.overFiftyUs;
    }
    state.counters["p99_us"] = worst.p99;
    state.counters["worst_us"] = worst.worst;
    state.counters["over_50us"] = worst.overFiftyUs;
    std::printf("floor, an empty step paced %d us: p99 %.1f us, worst %.1f us, %d over 50 us\n",
                static_cast<int>(state.range(0)), worst.p99, worst.worst, worst.overFiftyUs);
}

/// Times the system took this thread's processor from it so far.
long InvoluntarySwitches() {
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_nivcsw;
}

/// Median, p99 and worst of `micros` (sorted here), and how many are over 50 us.
Figures Summarise(std::vector<double>& micros) {
    std::sort(micros.begin(), micros.end());
    Figures f{micros[micros.size() / 2], micros[micros.size() * 99 / 100], micros.back(), 0, 0};
    for (double us : micros) {
        f.overOneMs += us > 1000.0 ? 1 : 0;
        f.overFiftyUs += us > 50.0 ? 1 : 0;
    }
    return f;
}

// As a game writes: seldom, so that the writer has gone to sleep before each write (here it
// sleeps as soon as it finds nothing new). With frame ends (argument 1) the write leaves the wake
// to the frame's end, timed on its own; without (0) the write wakes the writer itself.
void BM_PrefsWrite_WriterAsleep(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    const bool frames = state.range(0) != 0;
    const fs::path dir = BenchDir(frames ? "asleep-frames" : "asleep");
    fs::remove_all(dir);
    auto store = SqlitePrefs::Open(dir, {.idleBeforeSleep = std::chrono::milliseconds(0)}).store;
    auto* writer = dynamic_cast<SqlitePrefs&>(*store).Writer();
    if (frames) store->EndFrame();
    std::vector<double> writes, ends;
    writes.reserve(kWrites);
    ends.reserve(kWrites);
    int asleep = 0;
    for (auto _ : state) {
        for (int i = 0; i < kWrites; ++i) {
            asleep += writer->Sleeping() ? 1 : 0;
            const auto start = Clock::now();
            store->SetInt("money", i);
            const auto written = Clock::now();
            if (frames) store->EndFrame();
            const auto end = Clock::now();
            writes.push_back(std::chrono::duration<double, std::micro>(written - start).count());
            ends.push_back(std::chrono::duration<double, std::micro>(end - written).count());
            std::this_thread::sleep_for(std::chrono::microseconds(2000));
        }
    }
    const Figures w = Summarise(writes), e = Summarise(ends);
    state.counters["median_us"] = w.median;
    state.counters["p99_us"] = w.p99;
    state.counters["worst_us"] = w.worst;
    state.counters["over_50us"] = w.overFiftyUs;
    state.counters["end_p99_us"] = e.p99;
    state.counters["end_worst_us"] = e.worst;
    state.counters["end_over_50us"] = e.overFiftyUs;
    state.counters["asleep_share"] = asleep / static_cast<double>(kWrites);
    state.counters["wakes"] = static_cast<double>(writer->Wakes());
    std::printf(
        "writer asleep, %s: write median %.1f us, p99 %.1f us, worst %.1f us, %d over 50 us; "
        "frame end p99 %.1f us, worst %.1f us, %d over 50 us; asleep at %d of %d writes, %llu "
        "wakes\n",
        frames ? "frame ends" : "no frame ends", w.median, w.p99, w.worst, w.overFiftyUs, e.p99,
        e.worst, e.overFiftyUs, asleep, kWrites, static_cast<unsigned long long>(writer->Wakes()));
    store.reset();
    fs::remove_all(dir);
}

// As play runs: a frame end every 2 ms and a write every 100th frame, seldom enough that the
// writer (here idle for 50 ms before it sleeps, in place of the game's second) would sleep
// between writes if frames did not keep it up. Timed: the store's whole work on the frame's
// thread in each frame (the write, where there is one, and the frame end), beside an empty step
// timed just before it in the same frame (what the machine does to any code the writer's polls
// run beside); and the writer's processor time per second of play (what polling costs a
// phone's battery).
void BM_PrefsWrite_InPlay(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    const fs::path dir = BenchDir("in-play");
    fs::remove_all(dir);
    auto store = SqlitePrefs::Open(dir, {.idleBeforeSleep = std::chrono::milliseconds(50)}).store;
    auto* writer = dynamic_cast<SqlitePrefs&>(*store).Writer();
    std::vector<double> frames, writeFrames, empty;
    frames.reserve(kWrites);
    empty.reserve(kWrites);
    int preempted = 0;  // frames over 50 us in which the system took the thread's processor
    const auto cpu = [](clockid_t clock) {
        timespec t{};
        clock_gettime(clock, &t);
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
    };
    double writerCpu = 0, seconds = 0;
    for (auto _ : state) {
        const double cpu0 = cpu(CLOCK_PROCESS_CPUTIME_ID) - cpu(CLOCK_THREAD_CPUTIME_ID);
        const auto begin = Clock::now();
        for (int i = 0; i < kWrites; ++i) {
            // The empty step goes first, where a thread just woken meets the machine's hiccups.
            const auto emptyStart = Clock::now();
            benchmark::DoNotOptimize(i);
            empty.push_back(
                std::chrono::duration<double, std::micro>(Clock::now() - emptyStart).count());
            const long switches = InvoluntarySwitches();
            const auto start = Clock::now();
            if (i % 100 == 0) store->SetInt("money", i);
            store->EndFrame();
            const double us =
                std::chrono::duration<double, std::micro>(Clock::now() - start).count();
            frames.push_back(us);
            if (us > 50.0 && InvoluntarySwitches() != switches) ++preempted;
            if (i % 100 == 0) writeFrames.push_back(us);
            std::this_thread::sleep_for(std::chrono::microseconds(2000));
        }
        seconds += std::chrono::duration<double>(Clock::now() - begin).count();
        writerCpu += cpu(CLOCK_PROCESS_CPUTIME_ID) - cpu(CLOCK_THREAD_CPUTIME_ID) - cpu0;
    }
    const Figures f = Summarise(frames), w = Summarise(writeFrames), e = Summarise(empty);
    state.counters["p99_us"] = f.p99;
    state.counters["worst_us"] = f.worst;
    state.counters["over_50us"] = f.overFiftyUs;
    state.counters["write_frame_p99_us"] = w.p99;
    state.counters["write_frame_worst_us"] = w.worst;
    state.counters["over_50us_preempted"] = preempted;
    state.counters["empty_worst_us"] = e.worst;
    state.counters["empty_over_50us"] = e.overFiftyUs;
    state.counters["wakes"] = static_cast<double>(writer->Wakes());
    state.counters["writer_cpu_ms_per_s"] = writerCpu * 1000.0 / seconds;
    std::printf(
        "in play: the store's work a frame p99 %.1f us, worst %.1f us, %d over 50 us (%d of them "
        "preempted); frames with a write p99 %.1f us, worst %.1f us; an empty step beside it worst "
        "%.1f us, %d over "
        "50 us; %llu wakes from the frame's thread; the writer used %.2f ms of processor a "
        "second\n",
        f.p99, f.worst, f.overFiftyUs, preempted, w.p99, w.worst, e.worst, e.overFiftyUs,
        static_cast<unsigned long long>(writer->Wakes()), writerCpu * 1000.0 / seconds);
    store.reset();
    fs::remove_all(dir);
}

// From a write's hand-over until the writer has committed it, one write a frame.
void BM_PrefsWrite_UntilCommitted(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    const fs::path dir = BenchDir("until-committed");
    fs::remove_all(dir);
    std::string message;
    auto store = SqlitePrefs::Open(dir, message);
    auto* writer = dynamic_cast<SqlitePrefs&>(*store).Writer();
    std::vector<double> micros;
    for (auto _ : state) {
        for (int i = 0; i < 2000; ++i) {
            const auto start = Clock::now();
            store->SetInt("money", i);
            store->EndFrame();
            while (writer->Committed() < writer->Handed()) std::this_thread::yield();
            micros.push_back(
                std::chrono::duration<double, std::micro>(Clock::now() - start).count());
            std::this_thread::sleep_for(std::chrono::microseconds(2000));
        }
    }
    std::sort(micros.begin(), micros.end());
    state.counters["median_us"] = micros[micros.size() / 2];
    state.counters["p99_us"] = micros[micros.size() * 99 / 100];
    state.counters["worst_us"] = micros.back();
    std::printf("until committed: median %.1f us, p99 %.1f us, worst %.1f us (a frame: 16667 us)\n",
                micros[micros.size() / 2], micros[micros.size() * 99 / 100], micros.back());
    store.reset();
    fs::remove_all(dir);
}

// Ten pauses (a write and a flush each) and a quit while another program reads the store.
void BM_PrefsPauseAndQuit_WithAReader(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    const fs::path dir = BenchDir("pause-with-reader");
    fs::remove_all(dir);
    std::string message;
    auto store = SqlitePrefs::Open(dir, message);
    store->SetInt("money", 1);
    store->WaitSaved();
    sqlite3* reader = nullptr;
    sqlite3_open_v2((dir / SqlitePrefs::kFileName).c_str(), &reader, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_exec(reader, "BEGIN; SELECT count(*) FROM prefs;", nullptr, nullptr, nullptr);
    double pauses = 0, quit = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        for (int i = 0; i < 10; ++i) {
            store->SetFloat("playerX", static_cast<float>(i));
            store->Flush();
        }
        pauses = std::chrono::duration<double, std::micro>(Clock::now() - start).count();
        start = Clock::now();
        store->WaitSaved();
        quit = std::chrono::duration<double, std::micro>(Clock::now() - start).count();
    }
    sqlite3_exec(reader, "COMMIT;", nullptr, nullptr, nullptr);
    sqlite3_close(reader);
    state.counters["ten_pauses_us"] = pauses;
    state.counters["quit_us"] = quit;
    std::printf("with a reader: ten pauses %.1f us on the frame's thread, quit %.1f us\n", pauses,
                quit);
    store.reset();
    fs::remove_all(dir);
}

BENCHMARK(BM_PrefsWrite_UntilCommitted)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PrefsPauseAndQuit_WithAReader)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PrefsWrite_BackToBack)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PrefsWrite_Paced)->Arg(2000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PrefsWrite_PacedFloor)->Arg(2000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PrefsWrite_WriterAsleep)->Arg(1)->Arg(0)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PrefsWrite_InPlay)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace cs

BENCHMARK_MAIN();
